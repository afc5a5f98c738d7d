#pragma once

#include "mcp/Json.h"

#include <string>

namespace tamblet::mcp
{
/** The JSON-RPC 2.0 error codes the server answers with. */
namespace rpc
{
inline constexpr int parseError = -32700;      ///< "Parse error": the line is no JSON
inline constexpr int invalidRequest = -32600;  ///< "Invalid Request", and an empty batch
inline constexpr int methodNotFound = -32601;  ///< "Method not found: " and the method
inline constexpr int invalidParams = -32602;   ///< tools/call without a known tool's name
inline constexpr int internalError = -32603;   ///< an unexpected failure, with its text
} // namespace rpc

/** One incoming JSON-RPC message, classified. */
struct Incoming
{
    enum class Kind { request = 0, notification = 1, response = 2, invalid = 3 };

    Kind kind = Kind::invalid;
    /** The request id when the message carries one that is a string or an integer; void otherwise. */
    Json id;
    /** The "method" member when it is a string; empty otherwise. */
    std::string method;
    /** The "params" member as given (void when absent); set only when there is a method. */
    Json params;
};

/** Classifies a parsed message: a request (a method and a valid id), a notification (a method
    and no "id" member at all), a response (an id and a "result" or "error") or invalid (anything
    else, keeping the id when it was a valid one). Never fails. */
Incoming parseIncoming (const Json& message);

/** True for a string or an integer: the only JSON values that name a request. */
bool isRequestId (const Json& id) noexcept;

/** True when both ids name the same request: two strings of equal text or two integers of equal
    value. A string never equals a number, and a value that is no id equals nothing. */
bool sameRequestId (const Json& a, const Json& b) noexcept;

/** {"jsonrpc":"2.0","id":id,"result":result}. */
Json rpcResult (const Json& id, Json result);

/** {"jsonrpc":"2.0","error":{"code":code,"message":message},"id":id}; "id" is null when the id is
    void, as for a line that is no JSON or a request whose id is no string or integer. */
Json rpcError (const Json& id, int code, const std::string& message);

/** {"jsonrpc":"2.0","method":method,"params":params}. */
Json rpcNotification (const std::string& method, Json params);
} // namespace tamblet::mcp
