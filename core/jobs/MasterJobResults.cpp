/*
 * Reads what the session holds about the master and builds the results sent to the observer.
 * `masterRecord` and `planItem` look the master up afresh by its id and give null when there is
 * none, which the numeric getters turn into NaN. `masterResult` comes first: it takes the audio
 * out of the job, remembers the format that `helpNotes` reads, and writes the log of the making.
 * `logMark` then divides the log, so the settled and damage results carry only later lines.
 */
#include "core/jobs/MasterJob.h"

#include "core/analysis/ObservationStore.h"
#include "core/jobs/BuildInfo.h"
#include "core/jobs/DamageFromOdg.h"
#include "core/jobs/MachineMemory.h"
#include "core/jobs/MasterNoteFacts.h"
#include "core/messages/HelpNotes.h"
#include "core/messages/MasterMessages.h"
#include "core/messages/MessageIds.h"
#include "core/messages/MessageTexts.h"
#include "core/messages/PassLog.h"
#include "core/session/DeviceTraces.h"
#include "core/session/Session.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamblet::brimvale
{
namespace vs = vantrel::session;

namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::optional<double> headline (const vs::MasterRecord& record, vs::SearchEndResults::Headline which)
{
    // Only a reference is formed here; the value is used after the checks, and a missing, invalid
    // or non-finite reading gives no value.
    const vs::HeadlineReading& h = record.result.block.headline[which];
    if (record.hasResult == 0 || h.valid == 0 || ! std::isfinite (h.value))
        return std::nullopt;
    return h.value;
}

bool holdsMessage (const std::vector<vs::StoredMessage>& notes, std::initializer_list<std::uint16_t> ids)
{
    // The lambda copies the `initializer_list`, not its elements, which live on until the caller's
    // full expression ends.
    return std::any_of (notes.begin(), notes.end(), [ids] (const vs::StoredMessage& m)
                        { return std::find (ids.begin(), ids.end(), m.message.id) != ids.end(); });
}
} // namespace

const vs::MasterRecord* MasterJob::masterRecord() const
{
    if (session == nullptr || masterId == 0)
        return nullptr;
    // An index at or past `masterCount` means that the id was not found. The pointer returned
    // leads into the session's own array, so it must not be kept beyond the session's life.
    const std::uint64_t index = session->masterIndex (static_cast<std::uint32_t> (masterId));
    if (index >= session->masterCount || session->masters == nullptr)
        return nullptr;
    return &session->masters[index];
}

const vs::MasterRun* MasterJob::planItem() const
{
    if (session == nullptr || masterId == 0)
        return nullptr;
    const std::uint64_t index = session->masterIndex (static_cast<std::uint32_t> (masterId));
    // The run may be null even for a valid index, so callers test it.
    return index < session->masterCount ? session->masterRun (index) : nullptr;
}

vs::CatalogueEntry MasterJob::targetEntry() const
{
    // An unknown key gives an empty entry instead of a failure; the order's own loudness and peak
    // limit then replace the catalogue's.
    vs::CatalogueEntry entry = vs::TargetCatalogue::instance().entryFor (order.targetKey).value_or (vs::CatalogueEntry {});
    if (order.ownLufs)
        entry.lufs = *order.ownLufs;
    if (order.ownDbtp)
        entry.dbtp = *order.ownDbtp;
    return entry;
}

vs::DeviceSummary MasterJob::chainFacts() const
{
    const vs::MasterRecord* record = masterRecord();
    if (record == nullptr)
        return {};
    const vs::MasterRun* run = planItem();
    // Without a plan the summary is made with default chain settings.
    return vs::chainSummaryOf (*record, run != nullptr ? run->chain : vs::ChainSettings {});
}

bool MasterJob::asIs() const
{
    // Either source is enough: a note that says so, or a plan with rule 0. A master without a plan
    // also counts as left as it is.
    if (holdsMessage (notes, { vs::messageId::rule4AsIs, vs::messageId::rule4AsIsPeaks, vs::messageId::rule4AsIsPeaksGain }))
        return true;
    const vs::MasterRun* run = planItem();
    return run == nullptr || run->curve4.rule == 0;
}

double MasterJob::startLufs() const
{
    const vs::MasterRun* run = planItem();
    if (run == nullptr || session == nullptr)
        return nan;
    double source = nan;
    if (! vs::findReading (&session->item (vs::AnalysisKind::loudness), "integratedLufs", source))
        return nan;
    // A source at -18 LUFS with an offset of 1.5 dB starts at -16.5.
    return source + run->curve4.startOffsetDb;
}

double MasterJob::deliveredLufs() const
{
    const vs::MasterRun* run = planItem();
    return run != nullptr && run->curve4.rule != 0 ? run->curve4.deliveredLufs : nan;
}

double MasterJob::integratedLufs() const
{
    const vs::MasterRecord* record = masterRecord();
    return record != nullptr ? headline (*record, vs::SearchEndResults::loudness).value_or (nan) : nan;
}

double MasterJob::damage() const
{
    const vs::MasterRecord* record = masterRecord();
    return record != nullptr ? damageFromOdg (record->result.grade) : nan;
}

//==============================================================================
void MasterJob::reportMastered()
{
    tracker.markComplete();
    MasterResult result = masterResult();
    masteredSent = true;
    observer->mastered (std::move (result));
}

void MasterJob::reportSettled()
{
    recordObservations();
    // Without a record nothing is sent and the mark stays, so the lines wait for the next result.
    if (masterRecord() == nullptr)
        return;
    SettledResult result;
    result.readings = helpNotes();
    addCrestLine();
    result.lines = log.since (logMark);
    // With the mark at 12 and 15 lines in the log, the last three are sent and the mark becomes
    // 15.
    logMark = log.size();
    observer->settled (std::move (result));
}

MasterResult MasterJob::masterResult()
{
    // Done first, so that the findings are in the log before its lines are gathered below.
    recordObservations();
    const vs::CatalogueEntry entry = targetEntry();
    const vs::MasterRecord* record = masterRecord();
    const vs::DeviceSummary summary = chainFacts();
    const vs::MessageGroups groups = vs::groupMessages (notes);

    MasterResult out;
    out.targetKey = entry.key;
    out.targetName = entry.name;
    out.targetLufs = entry.lufs;
    out.ceilingDbtp = entry.dbtp;

    // Copied because `pcmFrames` is cleared just below, while the gain traces near the end still
    // need the count.
    const std::uint64_t frames = pcmFrames;
    out.channels = takePlanarChannels (pcm, pcmChannels, frames);
    // With the counts cleared, a second call finds no audio left to hand out.
    pcmFrames = 0;
    pcmChannels = 0;
    out.sampleRate = static_cast<double> (pcmRate);

    // The record's bit depth wins; 0 falls back to the target's row, and a row without a positive
    // depth leaves 0.
    out.bitDepth = record != nullptr ? record->request.outputBits : 0u;
    if (out.bitDepth == 0)
        if (const vs::config::TargetRecord* row = vs::TargetCatalogue::instance().find (order.targetKey))
            out.bitDepth = row->bitDepth > 0 ? static_cast<std::uint32_t> (row->bitDepth) : 0u;

    if (record != nullptr)
    {
        out.integratedLufs = headline (*record, vs::SearchEndResults::loudness).value_or (nan);
        out.truePeakDbtp = headline (*record, vs::SearchEndResults::truePeak).value_or (nan);
        out.plrDb = headline (*record, vs::SearchEndResults::peakToLoudness).value_or (nan);
        out.gainAppliedDb = headline (*record, vs::SearchEndResults::gainApplied).value_or (nan);
        // Written only when the session has a range; otherwise the field keeps its default for the
        // finite test below.
        if (const auto lra = headline (*record, vs::SearchEndResults::loudnessRange))
            out.lraLu = *lra;
    }
    // When no finite range is there, it is measured from the channels just taken. Only a finite
    // result is cached, and `helpNotes` passes that cache on as the job's own range.
    if (! std::isfinite (out.lraLu))
    {
        if (! lraCache)
        {
            const double measuredLra = measureLra (out.channels, out.sampleRate);
            if (std::isfinite (measuredLra))
                lraCache = measuredLra;
        }
        out.lraLu = lraCache.value_or (nan);
    }
    // A master landed by the curve-4 rule keeps its drive and start, so that a fit can take it
    // again at other drives.
    const vs::MasterRun* run = planItem();
    if (run != nullptr && run->curve4.rule != 0 && std::isfinite (run->curve4.driveDb) && ! asIs())
    {
        Rule4Facts facts;
        facts.driveDb = run->curve4.driveDb;
        facts.startLufs = startLufs();
        // A ceiling of NaN means none, so the field is then left unset.
        if (std::isfinite (ceilingLufs))
            facts.ceilingLufs = ceilingLufs;
        facts.fixedDrive = run->curve4.fixedDrive != 0;
        out.rule4 = facts;
    }
    out.devicesUsed = summary.used;
    out.devicesOffered = summary.total;
    // These three must be set before `helpNotes` is called, since it reads them from the job.
    formatRate = out.sampleRate;
    formatBits = out.bitDepth;
    formatChannels = static_cast<std::uint32_t> (out.channels.size());
    out.readings = helpNotes();

    // The log of the made master: its devices, one line per pass, the share plan and the summary.
    for (std::string& line : vs::devicesLine (summary))
        log.add (std::move (line), madeAt);
    if (record != nullptr)
    {
        const std::vector<vs::MasterPassRecord> passes = vs::passRecordsOf (*record);
        for (std::size_t n = 1; n <= passes.size(); ++n)
        {
            // Pass n's line carries the start of pass n + 1 (index n from 0), the last one the making.
            const bool later = n < passes.size() && n < passStarts.size() && passStarts[n] > 0.0;
            const double at = later ? passStarts[n] : madeAt;
            log.add (vs::passLogLine (n, passes[n - 1]), at);
        }
        const vs::DeviceFigures figures = vs::deviceFiguresOf (*record);
        for (std::string& line : vs::passDetailLines (figures.shares))
            log.add (std::move (line), madeAt);
        for (std::string& line : vs::masterSummaryLines (static_cast<std::uint8_t> (record->result.grade.status), groups))
            log.add (std::move (line), madeAt);
        addCrestLine();

        // A non-null record implies an open session, so it is used without a test. The rate is
        // capped at the largest signed 32-bit value before the cast, and 0 stays 0.
        out.gainTraces = vs::deviceTraces (*session, record->request.sourceKey, masterId, frames,
                                           pcmRate > 0 ? static_cast<std::int32_t> (std::min<std::uint32_t> (pcmRate, 0x7FFFFFFF)) : 0);
        out.deviceTakes = vs::passLevels (figures);
        out.regrownPeaksDb = vs::limiterLevelOf (figures);
    }
    // The first result carries the log from its beginning; moving the mark to the end keeps
    // `reportSettled` from sending these lines again.
    out.lines = log.since (0);
    logMark = log.size();
    return out;
}

std::vector<vs::HelpNote> MasterJob::helpNotes()
{
    const vs::CatalogueEntry entry = targetEntry();
    vs::HelpNotes inputs;
    inputs.targetName = entry.name;
    inputs.targetCeiling = entry.dbtp;
    inputs.modeNote = vs::TargetCatalogue::instance().maxModeNote (order.targetKey);
    if (const vs::MasterRecord* record = masterRecord())
        inputs.master = vs::masterResultsOf (*record);
    inputs.groups = vs::groupMessages (notes);
    inputs.chain = chainFacts();
    // The format figures are 0 until `masterResult` has run.
    inputs.sampleRate = formatRate;
    inputs.bitDepth = static_cast<std::int32_t> (formatBits);
    inputs.channels = static_cast<std::int32_t> (formatChannels);
    inputs.elapsed = madeAt;
    // Empty when the session gave a range itself, as nothing was measured here then.
    inputs.ownLra = lraCache;
    if (const vs::BuildComponent* core = vs::buildInfo().component ("vantrel-mastering-core"))
        inputs.coreVersion = std::string (core->version);
    return inputs.allNotes();
}

DamageResult MasterJob::damageResult()
{
    DamageResult result;
    if (const vs::MasterRecord* record = masterRecord())
    {
        const vs::GradeFigures grade = vs::gradeFiguresOf (record->result.grade);
        // The reading is given for any record, while words, grade and score need a grading that
        // was completed.
        result.reading = vs::peaqLine (grade, deliveryNotes);
        if (grade.status == static_cast<std::uint8_t> (vs::GradeStatus::graded))
        {
            const std::string_view words = vs::gradeWords (grade.grade);
            // A grade without words is left out; the score below in turn needs a non-zero grade
            // and a worst ODG.
            if (! words.empty())
            {
                result.gradeWords = std::string (words);
                result.grade = static_cast<std::uint8_t> (grade.grade);
            }
            if (result.grade != 0 && grade.worstOdg)
            {
                DamageScore score;
                score.odg = *grade.worstOdg;
                const vs::OptionalNumber& share = record->result.grade.belowFloorShare;
                if (share.present)
                    score.audibleShare = share.value;
                result.score = score;
            }
        }
    }
    // The mark is not moved here; `announce` and `stop` do that after calling this.
    result.lines = log.since (logMark);
    return result;
}

void MasterJob::addCrestLine()
{
    const vs::MasterRecord* record = masterRecord();
    if (record == nullptr)
        return;
    // `masterResult`, `reportSettled` and `stop` each lead here, as the crest may become known at
    // any of them; the fixed key "crest" keeps it to one line.
    const vs::CrestResult crest = record->crest.message();
    // A crest known before the master settled is stamped at the making, not at a time of 0.
    if (crest.known())
        log.addOnce ("crest", vs::translateEnglish (vs::crestMessage (crest)), settled ? settledAt : madeAt);
}
} // namespace tamblet::brimvale
