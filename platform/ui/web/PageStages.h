// Every stage a web page goes through, from its bytes to its pixels and its leaving, with the
// bound that holds it and how that bound is counted. Each bound counts work (bytes, nodes, pixels,
// the processor time of the thread doing it), never the time on the wall: a loaded machine shows
// a page later, never refuses it. A stage added to the page takes its place here, bounded by the
// same rule: what outside bytes make it do is counted as it is done, on the thread that does it.
//
//  stage      where                  bound and how it is counted
//  fetch      frame thread           kPageBytes of the reply; more is not read. Its pictures'
//                                    replies (each megabyte taken in some milliseconds of the
//                                    frame thread, 40 on a loaded machine), counted as they come:
//                                    kMaxPictureBytes each, kMaxPageFetchedPictureBytes in all;
//                                    a picture past either is no longer read and shows as failed,
//                                    and past the page's, no picture more is fetched.
//  read       layout thread          PageLayoutLimits (bytes its thread holds, its processor time),
//                                    shared with the page's first layout; the HTML parser's tree
//                                    HtmlParse::kTreeBytesPerByte a byte + kTreeBaseBytes.
//  document   frame thread           PageDocument::kMaxNodes nodes, kMaxBytes of text; a string
//                                    given to innerHTML counted node by node as it is read.
//  scripts    frame thread           kScriptMicrosPerFrame of the thread's processor time a frame;
//                                    PageScript's heap; overrunning PageScript::kOverrunFrames
//                                    frames in a row stops them for good.
//  layout     layout thread          PageLayoutLimits again, each layout; laid out again as often
//                                    as the frames pay for: kLayoutUnitsPerFrame a frame, a node
//                                    costing one unit, each word of a long text one, and the
//                                    drawing of the page the frames it took (see drawing).
//  pictures   layout thread          kMaxPagePictures fetched, kMaxPictureBytes each; decoded from
//                                    kMaxPageDecodedPixels as their headers state them, kept as
//                                    kMaxPicturePixels each and kMaxPagePictureBytes a page; the
//                                    decoder told to stop when the page no longer wants it.
//  scaling    layout thread          each picture drawn smaller than it is scaled once, to the size
//                                    it is drawn at, within the layout's limits: a step a copy, its
//                                    bytes held by the layout, kMaxScaledSourcePixels read for all
//                                    its copies and kMaxScaledBytes kept.
//  drawing    frame thread           kDrawWorkPerFrame a frame, counted as it is drawn: every
//                                    operation replayed (a box, text, border, picture, marker, a
//                                    clip or its end, in every pass of every stacking level; a
//                                    stretch of them none of which lands in the part drawn, as
//                                    one) costs kDrawOpWork, and what it draws the pixels it
//                                    covers within the part drawn, weighed by how it is drawn; a
//                                    text besides its runs of faces (kRunWork) and its glyphs
//                                    (kGlyphWork and their size), drawn kGlyphsPerPiece at most at
//                                    a time; and kDrawMicrosPerFrame of the frame thread's
//                                    processor time, its clock read before every operation and
//                                    piece of text: whichever is spent first ends the frame's
//                                    share, no more than one operation or piece past it. Every
//                                    drawing of the page in a frame takes from that one share (its
//                                    surface's, a snapshot's: a push or pop of its screen); a
//                                    snapshot that would not show the page as it is may take the
//                                    next kSnapshotShares frames' shares too, which they go without.
//                                    What a frame cannot draw is left for the next frames, a text
//                                    going on from the piece it stopped at (the page drawn before
//                                    shows until the drawing is whole); a page whose drawing takes
//                                    n frames pays n frames of layout units for its next layout
//                                    (while none has come whole, the frames its drawings have taken
//                                    so far).
//  leaving    frame thread           at once, whichever way the page is left (a link, its script,
//                                    history Back, the view gone): its layout and its pictures'
//                                    fetches and decodes are dropped, those waiting never run and
//                                    those running are told to stop; a thread still finishing
//                                    such work holds no place among the layout threads
//                                    (PageLayoutRunner::kSpareThreads), so the next page's read
//                                    waits for none of it.
//  virtual clock                     a host whose clock stands still between frames waits for the
//                                    page's work before each frame (HtmlWebView::awaitLayouts), in
//                                    real time at most its reply wait and in short pieces, each after
//                                    a look for a quit; a page left is no longer waited for.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::ui {

struct PageStages {
    // fetch
    static constexpr size_t kPageBytes = 256u << 10;
    // scripts
    static constexpr int64_t kScriptMicrosPerFrame = 30'000;
    // layout: units a frame
    static constexpr int64_t kLayoutUnitsPerFrame = 4'000;
    // pictures
    static constexpr size_t kMaxPagePictures = 256;
    static constexpr size_t kMaxPictureBytes = 8u << 20;
    static constexpr int64_t kMaxPicturePixels = 1 << 20;
    static constexpr size_t kMaxPagePictureBytes = 32u << 20;
    static constexpr uint64_t kMaxPageDecodedPixels = 32u << 20;
    // What a page's pictures may bring the frame thread in all: as many bytes as the pictures the
    // page may decode hold at four bytes a pixel, so that no page whose pictures the decoders would
    // take is cut short here, and no more.
    static constexpr size_t kMaxPageFetchedPictureBytes = 4 * static_cast<size_t>(kMaxPageDecodedPixels);
    // scaling: a layout's copies. Scaling a picture down reads each of its pixels (some 5 ms a
    // megapixel), so a layout reads 64 megapixels at most for them, some tenths of a second.
    static constexpr int64_t kMaxScaledSourcePixels = 64ll << 20;
    static constexpr int64_t kMaxScaledBytes = 32ll << 20;
    // drawing: what a pixel covered costs, by how it is drawn, in kWorkPerPixel-ths of a pixel
    // copied as it is (a colour filled a quarter of it, a text twice, a picture sampled as it is
    // scaled four times); what each operation costs besides, in pixels; and a frame's share, in
    // pixels, sixteen screens of 320 x 480 copied (a few milliseconds of the frame thread, a plain
    // page's whole screen a fraction of it).
    static constexpr int64_t kWorkPerPixel = 4;
    static constexpr int64_t kFilledPixelWork = 1;
    static constexpr int64_t kCopiedPixelWork = 4;
    static constexpr int64_t kTextPixelWork = 8;
    static constexpr int64_t kSampledPixelWork = 16;
    static constexpr int64_t kDrawOpWork = 64;
    static constexpr int64_t kDrawWorkPerFrame = 16 * 320 * 480;
    // A text is drawn a piece at a time, a piece being a run of one face of kGlyphsPerPiece
    // glyphs at most (a word of ordinary type is one piece): each piece costs kRunWork (a call into
    // the drawing library, a microsecond or two), each glyph in it kGlyphWork and the pixels of
    // its size squared, as filled pixels (a glyph not yet made is made whole, wherever it lands:
    // one of 512 px, some 200 us), times kColourGlyphFactor for a colour face's (a picture
    // scaled). The pixels its box covers are counted as text pixels besides.
    static constexpr size_t kGlyphsPerPiece = 32;
    // A piece holds no more glyphs than this work at the price of a colour face's (one glyph of
    // hundreds of pixels; 32 of ordinary type), and a piece that costs as much reads the clock
    // after it: a glyph made whole in huge type costs tens of milliseconds, far more than its
    // count, so a frame draws no more than one such glyph past its share.
    static constexpr int64_t kPieceWork = kDrawWorkPerFrame / 64;
    static constexpr int64_t kRunWork = 256;
    static constexpr int64_t kGlyphWork = 32;
    static constexpr int64_t kGlyphPixelWork = kFilledPixelWork;
    static constexpr int64_t kColourGlyphFactor = 4;
    // The frame thread's processor time a frame may spend drawing, whatever the count says: what
    // the count misses (glyphs made for the first time, some 20 us each, a box's own cost) is
    // caught by the clock, read before every operation replayed and every piece of text (a read
    // costs a third of a microsecond or so). A screen of distinct Han letters, each made for the
    // first time, takes 5 to 10 ms: an ordinary page's first drawing comes whole in one frame.
    static constexpr int64_t kDrawMicrosPerFrame = 16'000;
    // A snapshot stays as it was taken: one that would not show the page as it is (its drawing
    // not whole in the frame's share: a page just laid out, drawn for the first time in the
    // process, in a slow build) may take the shares of the next frames too, this many at most,
    // and shows the page whole once they do; those frames go without (the page's drawing waits
    // for them), and no snapshot takes more while any is owed.
    static constexpr int kSnapshotShares = 8;
};

} // namespace platform::ui
