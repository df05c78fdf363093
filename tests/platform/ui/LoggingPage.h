// A view controller for appearance tests: writes each appearance call into a shared log as
// "NAME willAppear", "NAME didAppear" and so on, so that a test compares the order with a list.
#pragma once

#include "ui/ViewController.h"

#include <string>
#include <utility>
#include <vector>

namespace platform::ui::test {

class LoggingPage : public ViewController {
public:
    LoggingPage() = default;
    LoggingPage(std::string name, std::vector<std::string>* log) : m_sName(std::move(name)), m_pLog(log) {}
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }

private:
    void note(const char* what)
    {
        if (m_pLog != nullptr)
            m_pLog->push_back(m_sName + " " + what);
    }
    std::string m_sName;
    std::vector<std::string>* m_pLog = nullptr;  // borrowed; none: nothing is written
};

} // namespace platform::ui::test
