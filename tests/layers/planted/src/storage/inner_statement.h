#pragma once
#include <SQLiteCpp/Statement.h>
