// Test support for the mixing graph: the soundcard unit a graph's mixes are pulled from.
#pragma once

#include "DSPFilter.h"
#include "DSPGraph.h"

namespace zvontest {

// Makes `root` a unit of `graph` and the soundcard unit at its root.
inline void setSoundcardRoot(ZVON::DSPGraph& graph, ZVON::DSPFilter& root)
{
    ZVON::ZVON_DSP_DESCRIPTION_EX rd = {};
    rd.category = ZVON::ZVON_DSP_CATEGORY_SOUNDCARD;
    root.setGraph(&graph);
    root.alloc(&rd);
    graph.setRoot(&root);
}

} // namespace zvontest
