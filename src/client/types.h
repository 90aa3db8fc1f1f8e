// The data model of the Verifier API. Each record has a writer, `serialize`, which writes it as
// one JSON object with its fields in declaration order, and a reader, `deserialize`, which reads
// it straight from the JSON text under the record rules (see json/record.h). IntentStatus is the
// one value read through a buffer (see intent_status.h).
#pragma once

#include "client/types/error_response.h"
#include "client/types/intent_id.h"
#include "client/types/intent_status.h"
#include "client/types/proof.h"
#include "client/types/records.h"
#include "client/types/signature.h"
