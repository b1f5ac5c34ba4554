/*
 * Holds the program's single frame pointer, which it neither owns nor deletes; storing null
 * unregisters it.
 */
#include "Frame.h"

namespace kv {
namespace {
Frame* theFrame = nullptr;
}  // namespace

Frame* TheFrame() {
    return theFrame;
}
void SetTheFrame(Frame* frame) {
    theFrame = frame;
}

}  // namespace kv
