// The framed navigation's record of one page on its stack: the page, its banner, the user it is
// about, the user it compares with and the game it concerns.
#pragma once

#include "ui/ViewController.h"

#include "Common/VRBannerCell.h"

struct VRFramedControllerInfo {
    // A record for the page (held) with the game context.
    static VRFramedControllerInfo withController(platform::ui::ViewController* controller, platform::Object* clientApplicationInfo)
    {
        VRFramedControllerInfo info;
        info.controller.reset(controller);
        info.clientApplicationInfo.reset(clientApplicationInfo);
        return info;
    }

    platform::Ref<platform::ui::ViewController> controller;
    platform::Ref<VRBannerCell> banner;              // or null
    platform::Ref<platform::Object> user;            // a VRUser
    platform::Ref<platform::Object> comparedToUser;  // a VRUser, or null
    platform::Ref<platform::Object> clientApplicationInfo;  // a VRGameProfilePageInfo, or null
};
