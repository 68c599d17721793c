/*
 * Resets a wireless device by sending it a fixed list of HID commands chosen by its device kind,
 * one per time slice. The constructor builds the lists, and start stores the target and restarts
 * the job word; slices on the background thread then wait for the device, claim it and work
 * through its list, checking the acknowledgement where one is awaited. A failed command or the
 * time limit ends the reset as Failed. Progress and the result are posted to the message thread
 * with their run number, so that a late post of an older run does not disturb a newer one.
 */
#include "Penrik2FactoryResetter.h"

#include <devices/session/DeviceKinds.h>
#include <hid/HidProductFamily.h>
#include <hid/HidReports.h>

#include <initializer_list>
#include <mutex>

using Command = Penrik2FactoryResetter::Command;
using Clock = platform::clock::Clock;

namespace
{
// Expected in the second byte of a reply; the reply itself is matched by the command's first byte.
constexpr std::uint8_t acknowledgement = 'A';

/** In a command's bytes: 24 bytes of 0xFF. */
constexpr int ff24 = -1;

/** A settings command on output report 9 that awaits its acknowledgement. */
Command settingsCommand (std::uint8_t length, std::initializer_list<int> bytes)
{
    Command command;
    command.reportId = 9;
    command.length = length;

    // Counts payload bytes, not list entries: { 0x03, 0x00, ff24 } has three entries but fills 26
    // bytes, which fits the short length of 27.
    std::size_t at = 0;
    for (const int byte : bytes)
    {
        // The marker is negative, so it cannot be mistaken for a real byte of 0 to 255.
        if (byte == ff24)
            for (int i = 0; i < 24; ++i)
                command.payload[at++] = 0xFF;
        else
            command.payload[at++] = static_cast<std::uint8_t> (byte);
    }

    jassert (at <= length);
    return command;
}

/** 'R' on report 1: the device restarts at once and answers nothing. */
Command restartNow()
{
    Command command;
    command.reportId = 1;
    command.length = 8;
    command.payload[0] = 'R';
    // With no reply awaited, a successful write alone counts as success.
    command.replyAwaited = false;
    command.restarts = true;
    return command;
}

/** 'J' 01 on report 1: acknowledged, then the device restarts. */
Command restartAcknowledged()
{
    Command command;
    command.reportId = 1;
    command.length = 8;
    command.payload[0] = 'J';
    command.payload[1] = 0x01;
    // The reply is read before the device is marked as removed, so both flags can be set together.
    command.replyAwaited = true;
    command.restarts = true;
    return command;
}

enum class Restart
{
    none,
    now,
    acknowledged
};

// The restart goes last, since the device has to take the settings commands before it goes away.
// It counts as an entry like the others: six settings commands and a restart make seven progress
// steps.
std::vector<Command> makeList (std::uint8_t length, std::initializer_list<std::initializer_list<int>> commands, Restart restart)
{
    std::vector<Command> list;
    for (const auto& bytes : commands)
        list.push_back (settingsCommand (length, bytes));

    if (restart == Restart::now)
        list.push_back (restartNow());
    else if (restart == Restart::acknowledged)
        list.push_back (restartAcknowledged());

    return list;
}

/** The list of a device kind in the resetter's table; -1 for kinds without one (the charge cases, the
    Nolvar transmitter, every device that is no wireless kit member). */
int listIndexOf (std::int32_t kind) noexcept
{
    // The results are places in the lists the constructor fills, so the two must change together.
    // Kinds 9 and 10, 15 and 16, and 17 and 18 share a list.
    switch (kind)
    {
        case 3: return 0;
        case 4: return 1;
        case 5: return 2;
        case 6: return 3;
        case 8: return 4;
        case 9: case 10: return 5;
        case 11: return 6;
        case 12: return 7;
        case 13: return 8;
        case 15: case 16: return 9;
        case 17: case 18: return 10;
        case 19: return 11;
        default: return -1;
    }
}

/** Kinds that need a moment after their update before they take commands. */
bool waitsBeforeTheFirstCommand (std::int32_t kind) noexcept
{
    // Kind 18 waits although kind 17, which shares its list, does not.
    return kind == 13 || kind == 15 || kind == 16 || kind == 18;
}
} // namespace

Penrik2FactoryResetter::Penrik2FactoryResetter (HidDevices& registry, juce::TimeSliceThread& thread, Clock* jobClock)
    : hidDevices (registry), backgroundThread (thread), clock (Clock::orSystem (jobClock)), lastActivity (clock.nowMs())
{
    // The length serves for the command and for the reply read back.
    constexpr std::uint8_t shortCommands = 27, longCommands = 37;

    // The commands of a list are sent in the order written here.
    lists[0] = makeList (shortCommands, { { 0x03, 0x00, ff24 }, { 0x04, 0x00, 0x01 }, { 0x05, 0x00, 0x01, 0x06 }, { 0x06 },
                                          { 0x07 }, { 0x0A } },
                         Restart::now);
    lists[1] = makeList (shortCommands, { { 0x03, 0x00, ff24 }, { 0x04 }, { 0x05 }, { 0x06, 0x00, 0x01 }, { 0x08, 0x00, 0x01 },
                                          { 0x0A, 0x00, 0x01 }, { 0x0B, 0x00, ff24 }, { 0x0C, 0x00, 0xDF }, { 0x0F }, { 0x0D },
                                          { 0x0E, 0x00, 0x01 } },
                         Restart::acknowledged);
    // 0x06 is sent twice, bare and later with 00 01; doneCount tells such entries apart by their
    // place, not by their first byte.
    lists[2] = makeList (shortCommands, { { 0x03, 0x00, ff24 }, { 0x05 }, { 0x06 }, { 0x11, 0x00, 0xDF }, { 0x15 }, { 0x12 },
                                          { 0x06, 0x00, 0x01 }, { 0x14 } },
                         Restart::now);
    lists[3] = makeList (shortCommands, { { 0x03, 0x00, ff24 }, { 0x0B, 0x00, ff24 }, { 0x0C, 0x00, 0xDF }, { 0x15 } },
                         Restart::now);
    lists[4] = makeList (shortCommands, { { 0x03, 0x00, ff24 }, { 0x04, 0x00, 0x01 }, { 0x07 }, { 0x06, 0x00, 0x01 },
                                          { 0x05, 0x00, 0x01, 0x06 }, { 0x15, 0x00, 0x16 }, { 0x15 }, { 0x0A }, { 0x25 },
                                          { 0x24, 0x00, 0x01 }, { 0x13 }, { 0x28 }, { 0x27 } },
                         Restart::now);
    lists[5] = makeList (shortCommands, { { 0x03, 0x00, ff24 }, { 0x04, 0x00, 0x01 }, { 0x08, 0x00, 0x01 }, { 0x0A },
                                          { 0x0B, 0x00, ff24 }, { 0x0C, 0x00, 0xDF }, { 0x23, 0x00, 0x01 }, { 0x25 },
                                          { 0x13, 0x00, 0x01 }, { 0x0D }, { 0x15, 0x00, 0x16 }, { 0x15 } },
                         Restart::acknowledged);
    lists[6] = makeList (shortCommands, { { 0x03, 0x00, ff24 }, { 0x04, 0x00, 0x01 }, { 0x07 }, { 0x06, 0x00, 0x01 },
                                          { 0x05, 0x00, 0x01, 0x06 }, { 0x15, 0x00, 0x16 }, { 0x15 }, { 0x0A }, { 0x25 },
                                          { 0x24, 0x00, 0x01 }, { 0x13 } },
                         Restart::now);
    lists[7] = makeList (shortCommands, { { 0x03, 0x00, ff24 }, { 0x25 }, { 0x0A }, { 0x04 }, { 0x0B, 0x00, ff24 },
                                          { 0x0C, 0x00, 0xDF }, { 0x15, 0x00, 0x16 }, { 0x15 }, { 0x13, 0x00, 0x01 }, { 0x0D },
                                          { 0x23, 0x00, 0x01 } },
                         Restart::acknowledged);
    lists[8] = makeList (longCommands, { { 0x33, 0x01 }, { 0x33, 0x02 }, { 0x33 }, { 0x3E, 0x00, 0x0E }, { 0x14, 0x00, 0x01 },
                                         { 0x3D, 0x00, 0x01 }, { 0x3D, 0x00, 0x02 }, { 0x51, 0x01 }, { 0x51, 0x02 } },
                         Restart::now);
    lists[9] = makeList (longCommands, { { 0x33, 0x01 }, { 0x33, 0x02 }, { 0x33 }, { 0x3E, 0x00, 0x0E }, { 0x41, 0x00, 0x0C },
                                         { 0x14, 0x00, 0x01 }, { 0x3D, 0x00, 0x01 }, { 0x3D, 0x00, 0x02 }, { 0x51, 0x01 },
                                         { 0x51, 0x02 } },
                         Restart::now);
    // No restart follows, so the reset is done at its single acknowledgement: progress goes from 0
    // to 1 in one step and the device is not marked as removed.
    lists[10] = makeList (shortCommands, { { 0x2D } }, Restart::none);
    lists[11] = makeList (shortCommands, { { 0x03, 0x00, ff24 }, { 0x25 }, { 0x0A }, { 0x04 }, { 0x0B, 0x00, ff24 },
                                           { 0x0C, 0x00, 0xDF }, { 0x15, 0x00, 0x16 }, { 0x15 }, { 0x23, 0x00, 0x01 } },
                          Restart::none);

    // Keeps deviceKind ready for start, which must decide on the extra wait before any slice has
    // looked at the device.
    deviceIdConnection = deviceId.changed.connect ([this] (int id) { onDeviceIdChanged (id); });
}

Penrik2FactoryResetter::~Penrik2FactoryResetter()
{
    // Posted tasks check this reference, so they do nothing from here on.
    masterReference.clear();
    // Waits for a slice that is running; only then can the claim be released from this thread.
    backgroundThread.removeTimeSliceClient (this);
    claim.reset();
}

const std::vector<Command>& Penrik2FactoryResetter::commandsForKind (std::int32_t kind) const
{
    const int index = listIndexOf (kind);
    // A kind without a list gets an empty one, so callers test for emptiness and need no special
    // index.
    return index < 0 ? noCommands : lists[static_cast<std::size_t> (index)];
}

void Penrik2FactoryResetter::onDeviceIdChanged (int newId)
{
    // Kind 0 has no list, so an absent device, or one that is neither a wireless transmitter nor a
    // receiver, gets no commands.
    std::int32_t kind = 0;
    if (const auto info = hidDevices.getDeviceInfo (newId))
        if (isWirelessTxProductId (info->productId) || isWirelessRxProductId (info->productId))
            kind = DeviceKind::forProductId (info->productId);
    deviceKind = kind;
}

void Penrik2FactoryResetter::start()
{
    // Stored, not only set: a flag left by a run restarted before its first step must not delay
    // another device.
    extraWait = waitsBeforeTheFirstCommand (deviceKind.load());
    // Target and time must be in place before the restart: if the client is still registered, a
    // slice may take up the new run at once and would otherwise use the old device or time out
    // immediately.
    target = deviceId.get();
    lastActivity = clock.nowMs();
    job.restart (static_cast<int> (State::WaitingForDevice));
    backgroundThread.addTimeSliceClient (this);
    // Slices may already be running, but their progress is posted to this thread and so arrives
    // after this 0.
    progress.set (0.0);
    started (State::WaitingForDevice);
}

int Penrik2FactoryResetter::useTimeSlice()
{
    auto seen = job.load();
    auto state = static_cast<State> (seen.state);
    if (state == State::Idle)
        return stepIntervalMs;

    // A new run forgets the claim and the count of the one before.
    if (seen.run != stepRun)
    {
        stepRun = seen.run;
        claim.reset();
        doneCount = 0;
    }

    // Only a reset still under way runs out of time: one whose last command went through is done.
    const bool underWay = state == State::WaitingForDevice || state == State::SendingCommands;
    // start sets lastActivity and the commands do not renew it, so the limit covers the whole
    // reset, the extra wait included.
    if (underWay && Clock::elapsedMs (lastActivity.load(), clock.nowMs()) >= timeLimitMs)
    {
        // A refused commit means start was called in between; the next slice then takes up the new
        // run.
        if (! job.commit (seen, static_cast<int> (State::Failed)))
            return stepIntervalMs;
        // Lets the switch below end the reset in this same slice.
        state = State::Failed;
    }

    switch (state)
    {
        case State::WaitingForDevice:
        {
            // Reads and clears the flag in one operation, so the wait happens once and the next
            // slice goes on to look for the device.
            if (extraWait.exchange (false))
                return extraWaitMs;

            const int id = target.load();
            if (const auto info = hidDevices.getDeviceInfo (id))
            {
                // Determined again here, because the device may have been absent when deviceId was
                // set, which left the kind at 0.
                deviceKind = DeviceKind::forProductId (info->productId);
                doneCount = 0;
                // Claimed before the state moves on, so the first command is sent with the claim
                // held. If the commit is refused, the next slice drops the claim as part of the
                // new run.
                claim = HidDevices::acquire (hidDevices, id);
                job.commit (seen, static_cast<int> (State::SendingCommands));
            }
            return stepIntervalMs;
        }

        case State::SendingCommands:
            // One command per slice, so the thread's other clients get their turn between
            // commands.
            sendNextCommand (seen);
            return stepIntervalMs;

        case State::Failed:
        case State::Done:
            end (seen);
            return stepIntervalMs;

        case State::Idle:
        default:
            return stepIntervalMs;
    }
}

void Penrik2FactoryResetter::sendNextCommand (JobWord::Seen& seen)
{
    const auto& list = commandsForKind (deviceKind.load());
    // A kind without a list waits here until the time is up.
    if (list.empty() || doneCount >= static_cast<int> (list.size()))
        return;

    // doneCount is both the number of commands finished and the place of the next one.
    const auto& command = list[static_cast<std::size_t> (doneCount)];
    const int id = target.load();
    bool succeeded = false;
    {
        // The command and its reply are one exchange: no device object's traffic comes between them.
        const std::lock_guard exchange (hidDevices.getExchangeLock());
        succeeded = hidDevices.writeReport (id, command.reportId, command.payload.data(), command.length);

        if (succeeded && command.replyAwaited)
        {
            decltype (command.payload) reply {};
            // A 0x03 command, for example, succeeds when a reply matched by 0x03 arrives within
            // replyWaitMs and has 'A' as its second byte.
            succeeded = readReportMatching (command.payload[0], reply.data(), command.length, id, hidDevices, replyWaitMs)
                        && reply[1] == acknowledgement;
        }

        // Applies to both kinds of restart, and while the exchange lock is still held.
        if (command.restarts)
            hidDevices.markDeviceRemoved (id);
    }

    if (! succeeded)
    {
        // A command is not tried again: its first failure ends the reset, and the rest of the list
        // is not sent.
        job.commit (seen, static_cast<int> (State::Failed));
        return;
    }

    ++doneCount;
    // Three commands done out of seven give about 0.43.
    const double fraction = static_cast<double> (doneCount) / static_cast<double> (list.size());
    juce::MessageManager::callAsync ([weak = self, run = seen.run, fraction]
    {
        // A restarted reset counts afresh from 0.
        if (auto* resetter = weak.get(); resetter != nullptr && resetter->job.load().run == run)
            resetter->progress.set (fraction);
    });

    // Committed after the last progress post, so the message thread sees 1.0 before the finish.
    if (doneCount == static_cast<int> (list.size()))
        job.commit (seen, static_cast<int> (State::Done));
}

void Penrik2FactoryResetter::end (JobWord::Seen seen)
{
    lastActivity = clock.nowMs();
    // Released before the result is posted, so the claim is gone by the time slots of finished
    // run.
    claim.reset();

    // Read before the commit below replaces the state with Idle.
    const auto outcome = static_cast<State> (seen.state);
    if (! job.commit (seen, static_cast<int> (State::Idle)))
        return;   // started again in the meantime: the new run goes on

    juce::MessageManager::callAsync ([weak = self, run = seen.run, outcome]
    {
        auto* resetter = weak.get();
        if (resetter == nullptr)
            return;

        // Unless a new reset began before this arrived, the resetter leaves the thread.
        const auto now = resetter->job.load();
        if (now.run == run && now.state == static_cast<int> (State::Idle))
        {
            resetter->backgroundThread.removeTimeSliceClient (resetter);
            // Also runs onDeviceIdChanged, which works out deviceKind afresh; the next reset needs
            // deviceId set again.
            resetter->deviceId.set (-1);
        }
        // Emitted last and for either outcome, so a slot may set a new device and call start
        // without the cleanup above undoing it.
        resetter->finished (outcome);
    });
}
