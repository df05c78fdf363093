// Help ("Help"): the service's help page.
#pragma once

#include "Web/VRWebViewController.h"

class VRHelpController : public VRWebViewController {
    PLATFORM_OBJECT_CLASS()
public:
    VRHelpController() = default;

    std::string getTitle() override { return "Help"; }
    std::string getAction() override { return "help.iphone"; }
};
