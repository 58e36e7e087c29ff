/*
 * Fills an existing descriptor in place, so pointers to it that fields and other descriptors took
 * while it was still empty lead to the finished definition.
 */
#include "binding/TypeDescriptor.h"

#include <utility>

namespace quarvel::binding {

void defineType(TypeDescriptor* descriptor, std::function<void(void*)> construct,
                std::function<void(void*)> destroy,
                std::function<void(void*, const void*)> copyAssign,
                std::function<void(void*, void*)> moveAssign, std::uint32_t size,
                std::uint32_t alignment, TypeKind kind, const void* traits) {
  descriptor->construct = std::move(construct);
  descriptor->destroy = std::move(destroy);
  descriptor->copyAssign = std::move(copyAssign);
  descriptor->moveAssign = std::move(moveAssign);
  descriptor->kind = kind;
  // Only the pointer is kept, so the traits object must outlive every use of the descriptor.
  descriptor->traits = traits;
  descriptor->size = size;
  descriptor->alignment = alignment;
}

}  // namespace quarvel::binding
