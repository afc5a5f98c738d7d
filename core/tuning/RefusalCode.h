#pragma once

#include <cstdint>

namespace vantrel::session
{
/** Why a request is refused: the low byte of its status word, `notRejected` (0) when it is
    accepted. The message of a refusal is 100 + its code. The numbers are fixed: the session's
    answers, its stored events and the jobs' texts carry them. The chain's knob checks, the
    measurement, the analysis plan, the master plan and the session all refuse with these codes,
    so they live at the lowest layer the five share. */
enum RefusalCode : std::uint8_t
{
    notRejected = 0,                      ///< the request is accepted
    rejectedFloatingPointEnvironment = 1, ///< the floating-point environment is not the one the work needs
    rejectedNoSource = 2,                 ///< no source is loaded
    rejectedNotPlaced = 3,                ///< the chain is not resolved yet
    rejectedNotMeasured = 4,              ///< a master before the loudness is measured
    rejectedBusy = 5,                     ///< a master while another is active, or the queue is full
    rejectedNoJob = 6,                    ///< nothing runs that a cancel or a restart could act on
    rejectedNoMaster = 7,                 ///< no master can exist yet
    rejectedUnknownTarget = 8,            ///< the target key is not in the catalogue
    rejectedNotOffered = 9,               ///< the stage is not offered, or does not apply here
    rejectedUnknownJob = 10,              ///< a cancel of an id that names no job
    rejectedUnknownMaster = 11,           ///< an id that names no master
    rejectedNotFinite = 12,               ///< a value is NaN or infinite
    rejectedNotOneOf = 13,                ///< a value is not one of the allowed values
    rejectedOutOfDomain = 14,             ///< a value lies outside its domain
    rejectedBadChannels = 15,             ///< channels is not 1 or 2
    rejectedBadRate = 16,                 ///< a sample rate below 8000 Hz
    rejectedNoAudio = 17,                 ///< no frames, no channel data, or no source copy
    rejectedTooLong = 18,                 ///< a size or memory sum would pass 2^53 - 1 or its own bound
    rejectedNoJobId = 19,                 ///< the id counter is exhausted
    rejectedInvalidUtf8 = 20,             ///< the source name is not valid UTF-8
    rejectedProjectTooLarge = 21,         ///< the settings document's cost does not fit
    rejectedProjectSyntax = 22,           ///< the settings document cannot be read
    rejectedProjectMissing = 23,          ///< the settings document lacks a key
    rejectedProjectType = 24,             ///< a key of the settings document has the wrong type
    rejectedProjectUnknownKey = 25,       ///< the settings document has a key nothing reads
    rejectedUnknownDefaults = 26,         ///< the settings document names defaults nobody knows
    // 27 is not used.
    rejectedNewerDefaults = 28,           ///< the settings document names newer defaults
    rejectedRateAboveLimit = 29,          ///< a sample rate above the session's limit
    rejectedMemory = 30,                  ///< the memory or work total would pass the session's limits
    rejectedContract = 31,                ///< a request contradicts itself or the session
    rejectedOutputPending = 32,           ///< a delivered output has not been taken yet
    rejectedMandatoryUnavailable = 33,    ///< a reading, tuning value or landing rule the plan needs is missing
    rejectedDeliveryFormat = 34,          ///< the delivery rate or bit depth differs from the target's
    rejectedPlanPending = 35,             ///< a stage decision is still pending
    rejectedDamageSettled = 36,           ///< the master has no result or grading set-up, or its grading is settled
    rejectedDamageQueued = 37,            ///< a delivery of that master is already queued
    rejectedDamageQueueFull = 38,         ///< every delivery slot is taken
    rejectedClippedGain = 39,             ///< the master would raise an already mastered source without consent
};

/** The field byte of a status word that names no particular field. */
inline constexpr std::uint8_t noField = 0xFF;

/** A request's status word: the code in the low byte, the offending value's index among the
    request's values in the high byte (`noField` for none). */
constexpr std::uint16_t refusedStatus (RefusalCode code, std::uint8_t field = noField) noexcept
{
    return static_cast<std::uint16_t> ((field << 8) | code);
}
} // namespace vantrel::session
