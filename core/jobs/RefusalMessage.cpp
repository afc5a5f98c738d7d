/*
 * Turns a session's refusal and the request it refused into one flat record, which the message
 * lookup then explains.
 */
#include "core/jobs/RefusalMessage.h"

namespace vantrel::session
{
RefusedRequest refusedRequest (const SessionResult& result, const SessionRequest& request) noexcept
{
    // A value without its flag becomes none rather than 0.0, since 0.0 with its flag set is a real
    // value or limit.
    const auto optional = [] (std::uint8_t has, double v) { return has != 0 ? std::optional<double> (v) : std::nullopt; };
    RefusedRequest r;
    r.code = result.code;
    if (result.problemStageLocated != 0)
        r.stage = result.problemStage;
    r.knob = result.detail;
    r.deliveryBits = result.deliveryBits;
    r.deliveryRate = result.deliveryRate;
    r.value = optional (result.hasValue, result.value);
    r.low = optional (result.hasLow, result.low);
    r.high = optional (result.hasHigh, result.high);
    r.requestKind = request.kind;
    // Each kind keeps its stage in a different member; for other kinds requestStage stays as
    // constructed.
    if (request.kind == RequestKind::setStage)
        r.requestStage = static_cast<std::uint8_t> (request.stage.stage);
    else if (request.kind == RequestKind::clearStage)
        r.requestStage = static_cast<std::uint8_t> (request.clear.stage);
    return r;
}

std::optional<EngineMessage> rejectionMessage (const SessionResult& result, const SessionRequest& request) noexcept
{
    return rejectionMessage (refusedRequest (result, request));
}
} // namespace vantrel::session
