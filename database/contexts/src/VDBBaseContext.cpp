#include "VDBBaseContext.h"

VDBBaseContext::VDBBaseContext() = default;

VDBBaseContext::~VDBBaseContext() = default;
