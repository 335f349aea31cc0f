#pragma once
// The application object of the Qt view tests, on the offscreen platform.

#include <QApplication>
#include <QWidget>
#include <string>

namespace qt_test {

// Created on first use, with QT_QPA_PLATFORM=offscreen unless the environment names another.
QApplication& App();

// The shown top-level window with this object name, or nullptr.
QWidget* ShownWindow(const char* object_name);

}  // namespace qt_test
