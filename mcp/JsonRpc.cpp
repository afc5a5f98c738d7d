/*
 * Sorts a parsed message into request, notification, response or invalid, and builds the envelopes
 * for answers and notifications. isRequestId decides both whether parseIncoming keeps an id and
 * whether a method makes a request; a refused id stays void, which rpcError writes as null.
 */
#include "mcp/JsonRpc.h"

namespace tamblet::mcp
{
Incoming parseIncoming (const Json& message)
{
    Incoming in;
    if (! message.isObject())
        return in;

    // Presence counts, not value: `"id": null` beside a method makes the message invalid, not a
    // notification.
    const bool hasId = message.has ("id");
    const Json& id = message["id"];
    if (hasId && isRequestId (id))
        in.id = id;

    // The id is stored before this check, so an error about a wrong version can still name the
    // request.
    const Json& version = message["jsonrpc"];
    if (! version.isString() || version.asString() != "2.0")
        return in;

    const Json& method = message["method"];
    if (method.isString())
    {
        in.method = method.asString();
        in.params = message["params"];
        if (! hasId)
            in.kind = Incoming::Kind::notification;
        else if (isRequestId (id))
            in.kind = Incoming::Kind::request;
        return in;
    }

    // The id's type is not tested here, so a response with a null id still counts, with `in.id`
    // left void.
    if (hasId && (message.has ("result") || message.has ("error")))
        in.kind = Incoming::Kind::response;
    return in;
}

bool isRequestId (const Json& id) noexcept
{
    return id.isString() || id.isInteger();
}

bool sameRequestId (const Json& a, const Json& b) noexcept
{
    if (a.isString() && b.isString())
        return a.asString() == b.asString();
    if (a.isInteger() && b.isInteger())
        return a.asInteger() == b.asInteger();
    return false;
}

Json rpcResult (const Json& id, Json result)
{
    return jsonObject ({ { "jsonrpc", "2.0" }, { "id", id }, { "result", std::move (result) } });
}

Json rpcError (const Json& id, int code, const std::string& message)
{
    // JSON-RPC 2.0 requires the member even when the id could not be read: it is then null.
    return jsonObject ({ { "jsonrpc", "2.0" },
                         { "error", jsonObject ({ { "code", code }, { "message", message } }) },
                         { "id", id.isVoid() ? Json (nullptr) : id } });
}

Json rpcNotification (const std::string& method, Json params)
{
    return jsonObject ({ { "jsonrpc", "2.0" }, { "method", method }, { "params", std::move (params) } });
}
} // namespace tamblet::mcp
