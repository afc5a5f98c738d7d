#pragma once

#include "core/jobs/DamageResult.h"
#include "core/jobs/DamageTake.h"
#include "core/jobs/FailReason.h"
#include "core/jobs/MasterObserver.h"
#include "core/jobs/MasterOrder.h"
#include "core/jobs/MasterProgress.h"
#include "core/jobs/MasterResult.h"
#include "core/jobs/SourceAudio.h"
#include "core/jobs/TargetCatalogue.h"
#include "core/messages/DeviceSummary.h"
#include "core/messages/EventMessage.h"
#include "core/messages/HelpNote.h"
#include "core/messages/MasterLog.h"
#include "core/messages/ProgressTracker.h"
#include "core/numeric/WorkerTeam.h"
#include "core/session/SessionEvent.h"
#include "core/session/SessionRequest.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::session
{
struct MasterRecord;
struct MasterRun;
struct Session;
struct SourceAnalysis;
}

namespace tamblet::brimvale
{
class MeasuredSource;

/** A cancel flag shared by everything that works for one job id. */
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

/** The list of a source's channels' sample pointers, as a load request carries them. */
std::vector<const float*> channelPointers (const SourceAudio& source);

/** The load-source request of `source` under `requestId`, with `pointers` (its `channelPointers`)
    as its channels: as many frames as its shortest channel holds (the session reads every channel
    that far), its rate rounded to whole Hz (0 for a rate that is not one, which the session
    refuses), its name and bit depth. It points into the source and the pointer list, which must
    outlive its use. The master jobs and the mix check load their sources this way. */
vantrel::session::SessionRequest loadSourceRequest (const SourceAudio& source, const std::vector<const float*>& pointers,
                                                    std::uint64_t requestId);

/** A source with the list of its channels' data pointers, as a load request carries them. */
struct SourceView
{
    explicit SourceView (const SourceAudio& source);

    /** The load-source request of the source under `requestId`, as many frames as its shortest
        channel holds, at its rate rounded to whole Hz (0 for a rate that is not one); it points
        into the source and into this view, which must outlive its use. */
    vantrel::session::SessionRequest loadRequest (std::uint64_t requestId);

    const SourceAudio& source;
    std::vector<const float*> pointers;
    vantrel::session::LoadSourcePayload payload;
};

/** One master (one take) of one source for one target, made through a session of its own on the
    worker that runs it: the pool's plain master (`runAlone`, then `gradeStep` when the order
    grades damage) or one take of a search (`DamageTake`). Observer calls come on that worker. */
class MasterJob final : public DamageTake
{
public:
    /** A job over `source` for `order`; `ceilingLufs` (NaN for none) wins over the order's, and
        the job's log counts from `start`. `measured` may be empty. */
    MasterJob (std::shared_ptr<const SourceAudio> source, const MasterOrder& order, std::shared_ptr<MasterObserver> observer,
               CancelFlag cancel, std::shared_ptr<MeasuredSource> measured, double ceilingLufs,
               std::chrono::steady_clock::time_point start);
    ~MasterJob() override;

    /** The pool's plain master: made, reported as `mastered`, settled and reported as `settled`.
        True when that all happened; false after a failure (reported once). */
    bool runAlone();

    /** The pool's later step of a plain master that grades damage: delivers it, reports
        `damaged`, and frees the session. A cancel ends it with one `failed` ("cancelled"). */
    void gradeStep();

    /** Reports "cancelled" once, unless the job has reported its end already: for a step that
        the pool dropped before it ran. */
    void dropped();

    /** The threads, the job's own worker included, that the job's session may work on at once,
        started when the session opens; 1 (the default) keeps everything on the worker. Set
        before `runAlone` or `run`. */
    void setTeamMembers (std::int32_t members) noexcept { teamMembers = members; }

    bool run() override;
    bool grade() override;
    bool asIs() const override;
    double startLufs() const override;
    double deliveredLufs() const override;
    double integratedLufs() const override;
    double damage() const override;
    void addNote (std::string line) override;
    void finish() override;
    void announce() override;
    void stop (int choice, std::vector<std::string> lines) override;

private:
    bool open();
    bool queueMaster();
    bool render();
    bool settle();
    bool deliver (bool checkCancel);
    bool runBatch();
    bool cancelIfAsked();
    bool fail (const std::string& text, FailReason reason);
    bool applyRequest (const vantrel::session::SessionRequest& request, FailReason refusedClipping = FailReason::other);
    void readEvents();
    void recordObservations();
    std::string currentFailureText() const;
    void endSession();

    void takeProgress (const vantrel::session::SessionEvent& event);
    void takeNote (const vantrel::session::SessionEvent& event);
    void sendProgress (const vantrel::session::TrackedProgress& progress);
    vantrel::session::CatalogueEntry targetEntry() const;
    vantrel::session::DeviceSummary chainFacts() const;
    double logSeconds() const;

    void reportMastered();
    void reportSettled();
    MasterResult masterResult();
    std::vector<vantrel::session::HelpNote> helpNotes();
    DamageResult damageResult();
    void addCrestLine();

    const vantrel::session::MasterRecord* masterRecord() const;
    const vantrel::session::MasterRun* planItem() const;

    std::shared_ptr<const SourceAudio> source;
    MasterOrder order;
    double ceilingLufs;
    std::shared_ptr<MasterObserver> observer;
    CancelFlag cancel;
    std::shared_ptr<MeasuredSource> measured;
    vantrel::session::MasterLog log;
    vantrel::session::ProgressTracker tracker;
    std::shared_ptr<const vantrel::session::SourceAnalysis> analysis;
    // Declared before the session, which borrows it, so that it outlives the session.
    vantrel::session::WorkerTeam team;
    std::int32_t teamMembers = 1;
    std::unique_ptr<vantrel::session::Session> session;
    std::unique_ptr<SourceView> view;
    vantrel::session::SessionRequest masterRequest;
    std::uint8_t queuedRefusal = 0;
    std::uint32_t passesSeen = 0;
    std::uint64_t nextRequestId = 1;
    std::int32_t masterId = 0;
    std::int32_t deliveryId = 0;
    bool masterFinished = false;
    bool masteredSent = false;
    bool settled = false;
    bool delivered = false;
    bool observationsPending = false;
    bool reported = false;
    double formatRate = 0.0;
    std::uint32_t formatBits = 0;
    std::uint32_t formatChannels = 0;
    std::optional<double> lraCache;
    std::vector<vantrel::session::StoredMessage> notes;
    std::vector<vantrel::session::StoredMessage> deliveryNotes;
    std::string failureText;
    std::vector<double> passStarts;
    double madeAt = 0.0;
    double settledAt = 0.0;
    std::size_t logMark = 0;
    std::unique_ptr<float[]> pcm;
    std::uint64_t pcmFrames = 0;
    std::uint32_t pcmChannels = 0;
    std::uint32_t pcmRate = 0;
};

/** What a master of `order` shows while it waits in the pool's queue behind its source's
    measurement, `measuredShare` (0..1) of it done: the first report its own job's tracker would
    send at that share, so that the job, once it runs, goes on from there without a step back. */
MasterProgress waitingProgress (const MasterOrder& order, double measuredShare);

/** The session's refusal of `request` explained: its own message (English when `english`), or
    "The session refused the command (code N)" when it has none. A refusal for memory adds what
    it needed and, when given, `availableBytes`, the memory the session had. */
std::string describeRefusal (const vantrel::session::SessionResult& answer, const vantrel::session::SessionRequest& request,
                             bool english, double availableBytes = std::numeric_limits<double>::quiet_NaN());

/** The words of a failure thrown part-way through a job: memory that ran out is told as the
    session's memory refusal (without figures, which nothing planned), anything else by its own
    `what`. */
std::string failureText (const std::exception& error);

/** The loudness range of a master's channels at `sampleRate`, LU; NaN without channels or when the
    measurement gives none. */
double measureLra (const std::vector<std::vector<float>>& channels, double sampleRate);
} // namespace tamblet::brimvale
