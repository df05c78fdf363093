// One layout of a page done off the frame's thread: the page's HTML and the pictures known are
// handed to a layout runner, and the finished layout comes back on the run loop of the thread
// that asked, unless the task was dropped first (a newer page, the view gone): a dropped task is
// never waited for; its work ends on its own thread and throws its layout away there.
#pragma once

#include "ui/Image.h"
#include "ui/web/PageLayout.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class RunLoop;
}

namespace platform::ui {

class PageLayoutRunner;

struct PageLayoutRequest {
    std::string html;     // the page as serialised, its elements numbered
    std::string baseUrl;  // relative picture addresses are read against it
    int width = 1;        // points
    int viewportHeight = 1;
    // The pictures the page had asked for so far, by absolute URL (null: failed, or still on
    // its way); the layout asks nothing else, so it may run on any thread.
    std::map<std::string, Ref<Image>> images;
};

struct PageLayoutResult {
    std::unique_ptr<PageLayout> layout;  // finished; drawn and asked on the asking thread only
    // The pictures the page asked for that were not among those known, in address order.
    std::vector<std::string> missingImages;
};

class PageLayoutTask {
public:
    using Done = std::function<void(PageLayoutResult)>;

    // Starts laying the page out on the runner; done gets the result on the calling thread's run
    // loop, in a call of its own, unless this task is destroyed before. The loop must outlive
    // the task or the task is dropped with it: results are handed over through the loop only
    // while it lives.
    PageLayoutTask(std::shared_ptr<PageLayoutRunner> runner, PageLayoutRequest request, Done done);
    // Drops the task without waiting: done is never called after this.
    ~PageLayoutTask();
    PageLayoutTask(const PageLayoutTask&) = delete;
    PageLayoutTask& operator=(const PageLayoutTask&) = delete;

    // Whether the loop that was to get the result has gone, so that it will never come.
    bool isLost() const;

    // Waits (in real time, maxMicros at most) until every task not dropped has finished its
    // layout and handed it to its loop, to be run there by the loop's next pass; true when none
    // is left. For a host whose clock stands still between frames: a page is then drawn at the
    // same frame whatever the machine's speed.
    static bool awaitAll(int64_t maxMicros);
    // Tasks started and neither finished nor dropped.
    static int running();

    // Destroys a layout on the process's layout threads (a large page's takes a while).
    static void discard(std::unique_ptr<PageLayout> layout);

    // Lays the page out on the calling thread: what the task's work does.
    static PageLayoutResult layOut(PageLayoutRequest request);

private:
    struct Shared;
    std::shared_ptr<Shared> m_pShared;
};

} // namespace platform::ui
