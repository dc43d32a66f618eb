/*
 * Maps each share result to a fixed text, with "Failed" for a value outside the enumeration.
 */
#include "services/ShareSheet.h"

namespace services {

const char* shareResultName(ShareResult result) {
    switch (result) {
        case ShareResult::Completed: return "Completed";
        case ShareResult::Cancelled: return "Cancelled";
        case ShareResult::Failed: return "Failed";
    }
    return "Failed";
}

}  // namespace services
