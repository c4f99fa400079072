#pragma once

// The widgets of a tab's panels, found by their object names: the tests drive the
// panels as a user does, through the widgets they show.
#include <gtest/gtest.h>

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

namespace korvane::test {

// The one child of root with that name and type; a miss fails the test at once.
template <class T>
T* part(const QObject& root, const char* name) {
    const QList<T*> found = root.findChildren<T*>(QString::fromLatin1(name));
    if (found.size() != 1) {
        ADD_FAILURE() << "expected one widget named " << name << ", found " << found.size();
        throw std::runtime_error(std::string("no single widget named ") + name);
    }
    return found.front();
}

}  // namespace korvane::test
