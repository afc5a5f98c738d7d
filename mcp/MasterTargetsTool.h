#pragma once

#include "core/jobs/TargetCatalogue.h"
#include "mcp/Tool.h"

#include <string>

namespace tamblet::mcp
{
/** "master_targets": the targets master_audio masters for, as the master command lists them,
    with one row per target as structured content. Takes no argument and always succeeds. */
class MasterTargetsTool final : public Tool
{
public:
    std::string name() const override;
    std::string title() const override;
    std::string description() const override;
    Json inputSchema() const override;
    Json outputSchema() const override;
    Json annotations() const override;
    ToolResult call (const Json& arguments, CallContext& context) override;

    /** Nothing to stop: the listing is immediate. */
    void cancel() override;
};

/** One listed target as a row: the key a user types and its kebab-case alias, the name, the
    group, the loudness (null for a mode or an auto target, whose "upToLufs" says how loud a mode
    goes at most), the ceiling and the delivered sample rate and bit depth (null: the source's). */
Json targetRowJson (const vantrel::session::CatalogueEntry& target);
} // namespace tamblet::mcp
