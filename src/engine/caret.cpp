/*
 * Saves and loads the script caret. On save, a wait state or transient state is rewritten so that
 * loading resumes in a runnable state.
 */
#include "engine/caret.h"

#include "save/serializer.h"

namespace velmira {

CCaret::~CCaret() = default;

void CCaret::serialize(CSerializer& serializer) const {
    std::int32_t savedState = state;
    std::int32_t savedPrevious = previousState;
    // With a wait flag set, the caret is saved as running and its current state is kept as the
    // previous one.
    if (anyWaitFlag()) {
        savedState = engine_state::kRunning;
        savedPrevious = state;
    } else if (state > engine_state::kWaiting) {
        savedState = previousState;
        savedPrevious = previousState;
    }
    serializer.writeInt(kFieldState, savedState);
    serializer.writeInt(kFieldPreviousState, savedPrevious);
    serializer.writeString(kFieldFile, file);
    serializer.writeInt(kFieldIndex, index);
    serializer.writeObjects(kFieldQueue, queue);
    serializer.writeObject(kFieldBlock, block);
}

void CCaret::deserialize(CSerializer& serializer) {
    serializer.readInt(kFieldState, state);
    serializer.readInt(kFieldPreviousState, previousState);
    serializer.readString(kFieldFile, file);
    serializer.readInt(kFieldIndex, index);
    serializer.readUInt(kFieldWaitUntil, waitUntil);
    serializer.readObjects(kFieldQueue, queue);
    serializer.readObject(kFieldBlock, block);
}

}  // namespace velmira
