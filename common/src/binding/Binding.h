#pragma once
// Everything a user of the JSON binding needs: registering records and types,
// reading, writing and parsing.

#include "binding/ComponentType.h"
#include "binding/KindTraits.h"
#include "binding/Parsing.h"
#include "binding/ReadContext.h"
#include "binding/Reading.h"
#include "binding/Registration.h"
#include "binding/TypeDescriptor.h"
#include "binding/Writing.h"
