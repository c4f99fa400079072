#pragma once
// Only declares the SQLite class it points to: still an SQLite type in sight.
namespace SQLite {
class Statement;
}
