// A record with a C-array field, which the binding must refuse at compile
// time with its own message. Built only by the test that expects the refusal;
// the field's declaration comes from the build (REFUSED_FIELD).

#include <string>

#include "binding/Registration.h"

struct RecordWithACArray {
  REFUSED_FIELD;
  RecordWithACArray() { quarvel::binding::registerFieldOnce<&RecordWithACArray::field>(this, "field"); }
};

RecordWithACArray record;
