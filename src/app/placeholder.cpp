/*
 * Registers an invisible object with no behaviour of its own under index 0.
 */
#include "app/placeholder.h"

#include "runtime/object.h"

namespace app {

namespace {

class Placeholder : public rt::Instance {};

}  // namespace

void register_placeholder() {
    rt::object_register<Placeholder>({.index = 0, .name = "Placeholder", .visible = false});
}

}  // namespace app
