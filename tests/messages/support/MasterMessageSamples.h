#pragma once

#include "core/messages/EventMessage.h"
#include "core/messages/MessageRow.h"

#include <cstdint>
#include <vector>

namespace vantrel::session::samples
{
// A stored message of any id whose row takes only numbers and integers, each argument filled so
// that the catalogue renders it: numbers as 1.5 dB, integers as 3.
inline StoredMessage stored (std::uint16_t id, double number = 1.5)
{
    EngineMessage m = makeMessage (id);
    if (const MessageRow* row = findMessageRow (id))
    {
        for (std::uint8_t i = 0; i < row->count; ++i)
            m.arguments[i] = row->descriptors[i].kind == ArgKind::integer ? integerArg (3)
                                                                          : numberArg (number, MessageUnit::db, 1);
        m.count = row->count;
    }
    StoredMessage s;
    packEventMessage (s, m);
    return s;
}

inline std::vector<StoredMessage> storedAll (std::initializer_list<std::uint16_t> ids)
{
    std::vector<StoredMessage> list;
    for (std::uint16_t id : ids)
        list.push_back (stored (id));
    return list;
}
} // namespace vantrel::session::samples
