#include "binding/Reading.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "binding/ComponentType.h"
#include "binding/KindTraits.h"
#include "binding/OtherIntegers.h"

namespace quarvel::binding {

namespace {

struct ReadSlot {
  const Json::Value* json;
  ReadContext* context;
};

struct FieldReadState {
  const Json::Value* memberValue = nullptr;
  ReadContext* memberContext = nullptr;
  // Keyed by the registered field name, so case-sensitively.
  std::map<std::string, int> readCounts;
};

void readValue(ReadSlot& slot, void* object, const TypeDescriptor* type);

bool isNumber(const Json::Value& json) {
  switch (json.type()) {
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
      return true;
    default:
      return false;  // booleans are not numbers, although jsoncpp converts them
  }
}

// Stores the JSON number into `target` when it lies in Target's range and
// says whether it did. Reals are truncated toward zero, and their range is
// checked on the double itself: converting an out-of-range double to an
// integer is undefined behaviour.
template <typename Target>
bool readInteger(ReadSlot& slot, Target& target, const std::string& notANumberMessage) {
  const Json::Value& json = *slot.json;
  if (!isNumber(json)) {
    slot.context->addError(notANumberMessage);
    return false;
  }
  using Limits = std::numeric_limits<Target>;
  bool inRange = false;
  Target value{};
  if (json.type() == Json::intValue) {
    const Json::LargestInt number = json.asLargestInt();
    if constexpr (Limits::is_signed) {
      inRange = number >= static_cast<Json::LargestInt>(Limits::min()) &&
                number <= static_cast<Json::LargestInt>(Limits::max());
    } else {
      inRange = number >= 0 && static_cast<Json::LargestUInt>(number) <=
                                   static_cast<Json::LargestUInt>(Limits::max());
    }
    if (inRange) value = static_cast<Target>(number);
  } else if (json.type() == Json::uintValue) {
    const Json::LargestUInt number = json.asLargestUInt();
    inRange = number <= static_cast<Json::LargestUInt>(Limits::max());
    if (inRange) value = static_cast<Target>(number);
  } else {
    const double number = json.asDouble();
    const double truncated = std::trunc(number);
    // max() + 1 is a power of two and exact as a double, where max() itself
    // may not be (2^63 - 1 rounds up to 2^63, which is out of range).
    const double upperBound = static_cast<double>(Limits::max() / 2 + 1) * 2.0;
    if constexpr (Limits::is_signed) {
      inRange = truncated >= static_cast<double>(Limits::min()) && truncated < upperBound;
    } else {
      // Negative reals above -1 are out of range too, although they truncate to 0.
      inRange = number >= 0 && truncated < upperBound;
    }
    if (inRange) value = static_cast<Target>(truncated);
  }
  if (!inRange) {
    slot.context->addError(readError::valueOutOfRange);
    return false;
  }
  target = value;
  return true;
}

// Whether the double converts to a finite float. The bound is the midpoint
// between FLT_MAX and 2^128: anything below it rounds to FLT_MAX at worst (so
// "3.4028235e38", FLT_MAX as usually printed, is accepted), the midpoint itself
// rounds to even, which is 2^128, and converting a double beyond float's range
// is undefined behaviour. Magnitudes below float's smallest values become
// denormals or zero, as any conversion loses digits. NaN fails the test.
bool roundsToFiniteFloat(double number) {
  constexpr double firstOverflowingMagnitude = 0x1.ffffffp127;  // 2^128 - 2^103
  return std::fabs(number) < firstOverflowingMagnitude;
}

template <typename Target>
bool readIntegerAt(ReadSlot& slot, void* object, const std::string& notANumberMessage) {
  return readInteger(slot, *static_cast<Target*>(object), notANumberMessage);
}

bool readPrimitive(ReadSlot& slot, void* object, const TypeDescriptor* type);

// Reads exactly as the twin is read, range checks and error texts included,
// into a local of the twin, and stores the value only when it read cleanly:
// the field's old value is never looked at (it may never have been set), a
// refused value leaves the field as it was, and the object is only ever
// accessed as an Integer.
template <typename Integer>
bool readThroughTwin(ReadSlot& slot, void* object) {
  using Twin = FixedWidthInteger<Integer>;
  Twin twin{};
  if (!readPrimitive(slot, &twin, typeDescriptor<Twin>())) return false;
  *static_cast<Integer*>(object) = static_cast<Integer>(twin);
  return true;
}

// Says whether a value was stored: false after a reported problem, and for a
// descriptor that is no primitive's.
bool readPrimitive(ReadSlot& slot, void* object, const TypeDescriptor* type) {
  const Json::Value& json = *slot.json;
  if (type == typeDescriptor<std::string>()) {
    if (!json.isString()) {
      slot.context->addError(readError::expectedString);
      return false;
    }
    *static_cast<std::string*>(object) = json.asString();
    return true;
  }
  if (type == typeDescriptor<std::int64_t>()) {
    return readIntegerAt<std::int64_t>(slot, object, readError::expectedInteger);
  }
  if (type == typeDescriptor<bool>()) {
    if (json.type() != Json::booleanValue) {
      slot.context->addError(readError::expectedBoolean);
      return false;
    }
    *static_cast<bool*>(object) = json.asBool();
    return true;
  }
  if (type == typeDescriptor<char>()) {
    // Plain char is read with the range of signed char on every platform.
    signed char byte = 0;
    if (!readInteger(slot, byte, readError::expectedInteger)) return false;
    *static_cast<char*>(object) = static_cast<char>(byte);
    return true;
  }
  if (type == typeDescriptor<signed char>()) {
    return readIntegerAt<signed char>(slot, object, readError::expectedInteger);
  }
  if (type == typeDescriptor<unsigned char>()) {
    return readIntegerAt<unsigned char>(slot, object, readError::expectedNonNegativeInteger);
  }
  if (type == typeDescriptor<short>()) {
    return readIntegerAt<short>(slot, object, readError::expectedInteger);
  }
  if (type == typeDescriptor<unsigned short>()) {
    return readIntegerAt<unsigned short>(slot, object, readError::expectedNonNegativeInteger);
  }
  if (type == typeDescriptor<int>()) {
    return readIntegerAt<int>(slot, object, readError::expectedInteger);
  }
  if (type == typeDescriptor<unsigned int>()) {
    return readIntegerAt<unsigned int>(slot, object, readError::expectedNonNegativeInteger);
  }
  if (type == typeDescriptor<std::uint64_t>()) {
    return readIntegerAt<std::uint64_t>(slot, object, readError::expectedNonNegativeInteger);
  }
  if (type == typeDescriptor<float>()) {
    if (!isNumber(json)) {
      slot.context->addError(readError::expectedFloat);
      return false;
    }
    const double number = json.asDouble();
    if (!roundsToFiniteFloat(number)) {
      slot.context->addError(readError::valueOutOfRange);
      return false;
    }
    *static_cast<float*>(object) = static_cast<float>(number);
    return true;
  }
  if (type == typeDescriptor<double>()) {
    if (!isNumber(json)) {
      slot.context->addError(readError::expectedDouble);
      return false;
    }
    *static_cast<double*>(object) = json.asDouble();
    return true;
  }
  bool stored = false;
  detail::visitOtherInteger(type, [&](auto tag) {
    stored = readThroughTwin<typename decltype(tag)::type>(slot, object);
  });
  // Any other descriptor (a type never registered) reads nothing and reports nothing.
  return stored;
}

void readField(FieldReadState& state, const std::string& fieldName, void* field,
               const TypeDescriptor* type) {
  ReadSlot member{state.memberValue, state.memberContext};
  readValue(member, field, type);
  // The set is shared with every context under the same root or scope, so a
  // field stops being counted once anything at all went wrong there.
  if (state.memberContext->hasErrors()) return;
  ++state.readCounts[fieldName];
}

bool readMember(const ComponentRef& component, const std::string& name, FieldReadState& state) {
  const FieldDescriptor* field = component.componentType()->findField(name);
  if (field == nullptr) return false;
  readField(state, field->name, static_cast<char*>(component.object) + field->offset,
            field->type);
  return true;
}

void readComponent(ReadSlot& slot, const ComponentRef& component) {
  const Json::Value& json = *slot.json;
  const ComponentType* type = component.componentType();
  for (const auto& hook : type->readHooks) hook(json);
  if (json.isString() && component.hasStringForm()) {
    component.assignFromString(json.asString());
    return;
  }
  if (!json.isObject()) {
    slot.context->addError(readError::expectedObject);
    return;
  }
  FieldReadState state;
  for (auto member = json.begin(); member != json.end(); ++member) {
    // jsoncpp hands member names out by value; the child's segment refers to
    // this copy, which lives as long as the child.
    const std::string name = member.name();
    ReadContext memberContext(memberSegment(name), *slot.context);
    if (name.empty()) {
      memberContext.addError(readError::invalidComponentEntryKey);
      continue;
    }
    state.memberValue = &*member;
    state.memberContext = &memberContext;
    if (!readMember(component, name, state)) memberContext.addError(readError::unknownKey);
  }
  for (const auto& [fieldName, count] : state.readCounts) {
    if (count <= 1) continue;
    ReadContext fieldContext(fieldSegment(fieldName), *slot.context);
    fieldContext.addError(readError::fieldHasMultipleValues);
  }
}

void readArray(ReadSlot& slot, const ArrayRef& array) {
  const Json::Value& json = *slot.json;
  if (!json.isArray()) {
    slot.context->addError(readError::expectedArray);
    return;
  }
  ReadContext scope(ReadContext::Scope{}, emptySegment(), *slot.context);
  const unsigned count = json.size();
  if (count != array.size()) array.resize(count);
  for (unsigned i = 0; i < count; ++i) {
    ReadContext elementContext(indexSegment(i), scope);
    ReadSlot element{&json[i], &elementContext};
    readValue(element, array.elementAt(i), array.elementType());
  }
  if (scope.hasErrors()) scope.mergeIntoParent();
}

void readBoolArray(ReadSlot& slot, std::vector<bool>& bits) {
  const Json::Value& json = *slot.json;
  if (!json.isArray()) {
    slot.context->addError(readError::expectedArray);
    return;
  }
  ReadContext scope(ReadContext::Scope{}, emptySegment(), *slot.context);
  const unsigned count = json.size();
  if (count != bits.size()) bits.resize(count, false);
  for (unsigned i = 0; i < count; ++i) {
    ReadContext elementContext(indexSegment(i), scope);
    ReadSlot element{&json[i], &elementContext};
    // A bit whose element is not a boolean keeps its previous value.
    bool bit = bits[i];
    readValue(element, &bit, typeDescriptor<bool>());
    bits[i] = bit;
  }
  if (scope.hasErrors()) scope.mergeIntoParent();
}

void readMap(ReadSlot& slot, const MapRef& map) {
  const Json::Value& json = *slot.json;
  if (!json.isObject()) {
    slot.context->addError(readError::expectedObject);
    return;
  }
  ReadContext scope(ReadContext::Scope{}, emptySegment(), *slot.context);
  const std::vector<std::string> presentKeys = map.keys();
  std::set<std::string> staleKeys(presentKeys.begin(), presentKeys.end());
  for (auto member = json.begin(); member != json.end(); ++member) {
    const std::string name = member.name();
    ReadContext entryContext(mapKeySegment(name), scope);
    if (staleKeys.erase(name) == 0) map.insert(name);
    ReadSlot entry{&*member, &entryContext};
    readValue(entry, map.find(name), map.valueType());
  }
  for (const std::string& key : staleKeys) map.erase(key);
  if (scope.hasErrors()) scope.mergeIntoParent();
}

// Storage for one element built through its descriptor, destroyed and freed on
// every path out.
class TemporaryElement {
 public:
  explicit TemporaryElement(const TypeDescriptor* type)
      : type_(type),
        alignment_(type->alignment != 0 ? type->alignment : alignof(std::max_align_t)),
        storage_(::operator new(type->size, std::align_val_t(alignment_))) {
    try {
      type_->construct(storage_);
    } catch (...) {
      ::operator delete(storage_, std::align_val_t(alignment_));
      throw;
    }
  }
  ~TemporaryElement() {
    try {
      type_->destroy(storage_);
    } catch (...) {
      // A destructor that throws has broken its own contract; the storage is
      // still released.
    }
    ::operator delete(storage_, std::align_val_t(alignment_));
  }
  TemporaryElement(const TemporaryElement&) = delete;
  TemporaryElement& operator=(const TemporaryElement&) = delete;

  void* address() const { return storage_; }

 private:
  const TypeDescriptor* type_;
  std::size_t alignment_;
  void* storage_;
};

template <typename Primitive, typename UseElement>
bool withElementIfTagOf(const TypeDescriptor* type, UseElement& use) {
  if (type != typeDescriptor<Primitive>()) return false;
  Primitive element{};
  use(static_cast<void*>(&element));
  return true;
}

// The primitive descriptors are identity tags without operations, so an
// element of a collection of primitives is built here, as a value-initialised
// local of the type the tag stands for, and handed to `use`. False, calling
// nothing, when the descriptor is no primitive tag.
template <typename UseElement>
bool withPrimitiveElement(const TypeDescriptor* type, UseElement&& use) {
  const auto useOtherInteger = [&](auto tag) {
    typename decltype(tag)::type element{};
    use(static_cast<void*>(&element));
  };
  return withElementIfTagOf<bool>(type, use) || withElementIfTagOf<char>(type, use) ||
         withElementIfTagOf<signed char>(type, use) ||
         withElementIfTagOf<unsigned char>(type, use) ||
         withElementIfTagOf<short>(type, use) ||
         withElementIfTagOf<unsigned short>(type, use) ||
         withElementIfTagOf<int>(type, use) ||
         withElementIfTagOf<unsigned int>(type, use) ||
         withElementIfTagOf<std::uint64_t>(type, use) ||
         withElementIfTagOf<float>(type, use) || withElementIfTagOf<double>(type, use) ||
         detail::visitOtherInteger(type, useOtherInteger) ||
         // Registered, so normally buildable; kept for a collection registered
         // on its own before its element type.
         withElementIfTagOf<std::int64_t>(type, use) ||
         withElementIfTagOf<std::string>(type, use);
}

bool isPrimitiveTag(const TypeDescriptor* type) {
  return withPrimitiveElement(type, [](void*) {});
}

bool canBuild(const TypeDescriptor* type) {
  return type->construct && type->destroy && type->size != 0;
}

void readCollection(ReadSlot& slot, const CollectionRef& collection) {
  const Json::Value& json = *slot.json;
  if (!json.isArray()) {
    slot.context->addError(readError::expectedArray);
    return;
  }
  const TypeDescriptor* elementType = collection.elementType();
  // An element type that is neither buildable nor a primitive was never
  // registered, and such a type reads nothing: the collection is left as it
  // was rather than emptied.
  const bool buildable = canBuild(elementType);
  if (!buildable && !isPrimitiveTag(elementType)) return;
  ReadContext scope(ReadContext::Scope{}, emptySegment(), *slot.context);
  collection.clear();
  const unsigned count = json.size();
  for (unsigned i = 0; i < count; ++i) {
    ReadContext elementContext(collectionIndexSegment(i), scope);
    ReadSlot elementSlot{&json[i], &elementContext};
    // An element is inserted whether or not it read cleanly.
    auto readAndInsert = [&](void* element) {
      readValue(elementSlot, element, elementType);
      collection.insert(element);
    };
    if (buildable) {
      TemporaryElement element(elementType);
      readAndInsert(element.address());
    } else {
      withPrimitiveElement(elementType, readAndInsert);
    }
  }
  if (scope.hasErrors()) scope.mergeIntoParent();
}

void readValue(ReadSlot& slot, void* object, const TypeDescriptor* type) {
  switch (type->kind) {
    case TypeKind::Enum: {
      if (!slot.json->isString()) {
        slot.context->addError(readError::expectedEnumName);
        return;
      }
      const EnumRef enumeration(object, static_cast<const EnumTraits*>(type->traits));
      if (!enumeration.parse(slot.json->asString())) {
        slot.context->addError(readError::invalidEnumValue);
      }
      return;
    }
    case TypeKind::Optional: {
      const OptionalRef optional(object, type->traits);
      if (slot.json->isNull()) {
        optional.reset();
        return;
      }
      if (!optional.hasValue()) optional.emplace();
      readValue(slot, optional.value(), optional.valueType());
      return;
    }
    case TypeKind::Component:
      readComponent(slot, ComponentRef(object, type->traits));
      return;
    case TypeKind::Array: {
      const ArrayRef array(object, type->traits);
      if (array.elementType() == typeDescriptor<bool>()) {
        readBoolArray(slot, *static_cast<std::vector<bool>*>(object));
      } else {
        readArray(slot, array);
      }
      return;
    }
    case TypeKind::Map:
      readMap(slot, MapRef(object, type->traits));
      return;
    case TypeKind::Collection:
      readCollection(slot, CollectionRef(object, type->traits));
      return;
    case TypeKind::Plain:
    default:
      readPrimitive(slot, object, type);
      return;
  }
}

}  // namespace

void fromJson(const TypeDescriptor* type, void* object, const Json::Value& json,
              ReadContext& context) {
  ReadSlot slot{&json, &context};
  readValue(slot, object, type);
}

}  // namespace quarvel::binding
