// A games-tab news item as the service's web page (titled "News"), made for the item the list
// row showed.
#pragma once

#include "Web/VRWebViewController.h"

#include "GameDiscovery/VRGameDiscovery.h"

class VRGameDiscoveryNewsItemController : public VRWebViewController {
    PLATFORM_OBJECT_CLASS()
public:
    VRGameDiscoveryNewsItemController() = default;

    VRGameDiscoveryNewsItem* newsItem() const { return mNewsItem.get(); }
    // Anything but a news item leaves none.
    void setNewsItem(platform::Object* item);

    std::string getTitle() override { return "News"; }
    std::string getAction() override;

private:
    platform::Ref<VRGameDiscoveryNewsItem> mNewsItem;
};
