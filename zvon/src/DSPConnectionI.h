// A connection of the mixer graph: the edge from an input unit into the unit that mixes it, with
// a level matrix, a mix volume and 64-sample ramps between level changes.
#pragma once

#include "LinkedListNode.h"
#include "ZvonTypes.h"

#include <cstdint>

namespace ZVON {

class DSPI;
class StateSink;

class DSPConnectionI {
public:
    // One row per output speaker of the widest speaker mode, so that no speaker mode reaches a
    // missing row; columns are input channels.
    static constexpr int kMaxRows = ZVON_SPEAKER_COUNT;
    static constexpr int kMaxColumns = 16;
    static constexpr int kRampLength = 64; // samples

    DSPConnectionI();
    DSPConnectionI(const DSPConnectionI&) = delete;
    DSPConnectionI& operator=(const DSPConnectionI&) = delete;

    // Carves rows x max(rows, columns) floats for each of the level, current and delta rows from
    // the cursor and advances it. rows is clamped to 1..kMaxRows.
    ZVON_RESULT init(float*& memory, int rows, int columns);
    ZVON_RESULT reset();
    ZVON_RESULT setUnity();
    // ZVON_ERR_INVALID_PARAM when the counts differ, 65 when not an exact identity at volume 1.
    ZVON_RESULT checkUnity(int inchannels, int outchannels) const;
    // levels is rows x numlevels, row-major (row = speaker, column = input channel).
    ZVON_RESULT setLevels(const float* levels, int numlevels);
    ZVON_RESULT getLevels(float* levels, int numlevels) const;
    ZVON_RESULT setMix(float volume);
    float getMix() const { return m_fMix; }
    // The default mapping of an input of inchannels into outchannels for a pan of -1..1.
    ZVON_RESULT setPan(float pan, int outchannels, int inchannels, ZVON_SPEAKERMODE speakermode);
    ZVON_RESULT rampTo();
    // Mixes frames of src (inchannels interleaved) into dest (outchannels interleaved).
    ZVON_RESULT mix(float* dest, const float* src, int outchannels, int inchannels, unsigned frames);
    ZVON_RESULT copy(const DSPConnectionI& source);
    // Ends a running ramp at once: current = mix x level.
    void finishRamp();
    // True when mixing a block of zeros would leave the destination as it is: no ramp to advance
    // and every level finite, so each sample gains a zero (which changes no sample but -0.0).
    bool mixesZerosAsNothing() const;
    // What shapes this edge's mixing from now on (levels, mix, a running ramp), into sink.
    void addState(StateSink& sink) const;

    DSPI* getInputUnit() const { return m_pInputUnit; }
    DSPI* getOutputUnit() const { return m_pOutputUnit; }
    int getRows() const { return m_nRows; }
    int getColumns() const { return m_nColumns; }
    int getRampCount() const { return m_nRampCount; }
    bool getLevelsSet() const { return m_bLevelsSet; }
    float getCurrentLevel(int row, int column) const { return m_pCurrent[row][column]; }
    float getTargetLevel(int row, int column) const { return m_pLevel[row][column]; }

    LinkedListNode m_oInputNode;  // in the inputs list of m_pOutputUnit
    LinkedListNode m_oOutputNode; // in the outputs list of m_pInputUnit
    LinkedListNode* m_pPoolNode = nullptr; // borrowed; owned by the connection pool
    DSPI* m_pInputUnit = nullptr;  // borrowed; the unit whose signal this edge carries
    DSPI* m_pOutputUnit = nullptr; // borrowed; the unit that mixes it

private:
    void mixAndRamp(float* dest, const float* src, int outchannels, int inchannels, unsigned frames);

    int16_t m_nRows = 0;    // level rows, 1..kMaxRows
    int16_t m_nColumns = 0; // level columns, at least m_nRows
    float* m_pLevel[kMaxRows] = {};   // target levels set by the owner; borrowed from the pool
    float* m_pCurrent[kMaxRows] = {}; // levels in use now
    float* m_pDelta[kMaxRows] = {};   // per-sample increments of a running ramp
    int16_t m_nRampCount = 0;         // samples left in the running ramp
    bool m_bLevelsSet = false;        // got a mapping from setLevels, setPan or setUnity
    float m_fMix = 1.0f;              // -1..1
};

} // namespace ZVON
