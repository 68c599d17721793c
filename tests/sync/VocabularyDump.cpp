// Prints the program's vocabulary, one text a line, for the letter-for-letter check.
#include <sync/Identifiers.h>
#include <sync/StringConstants.h>

#include <iostream>

int main()
{
    for (const auto& id : IDs::all())
        std::cout << "id " << id.toString() << "\n";

    std::cout << "const " << Consts::programName << "\n";
    std::cout << "const " << Consts::earlierProgramName << "\n";
    std::cout << "const " << Consts::testingVersionKey << "\n";
    std::cout << "const " << Consts::betaVersionKey << "\n";
    std::cout << "const " << Consts::mainVersionKey << "\n";
    std::cout << "const " << Consts::closedBetaVersionKey << "\n";
    std::cout << "const " << Consts::httpPrefix << "\n";
    std::cout << "const " << Consts::devicesManifestPath << "\n";
    std::cout << "const " << Consts::appManifestPath << "\n";
    std::cout << "const " << Consts::consoleManifestPath << "\n";
    std::cout << "const " << Consts::outputDeviceKey << "\n";
    std::cout << "const " << Consts::recordingKey << "\n";
    std::cout << "const " << Consts::latencyKey << "\n";
    std::cout << "const " << Consts::closeActionKey << "\n";
    std::cout << "const " << Consts::tooltipsKey << "\n";
    std::cout << "const " << Consts::windowStateKey << "\n";
    std::cout << "const " << Consts::dontCheckManifestKey << "\n";
    std::cout << "const " << Consts::localContentsPathKey << "\n";
    std::cout << "const " << Consts::consoleDriveMarkerPads << "\n";
    std::cout << "const " << Consts::consoleDriveMarkerDravel << "\n";
    std::cout << "const " << Consts::consolePadsFolder << "\n";
    std::cout << "const " << Consts::recordingMetaFileName << "\n";
    std::cout << "const " << Consts::ignoreSeekTableKey << "\n";
    std::cout << "const " << Consts::numCuePointsKey << "\n";
    std::cout << "const " << Consts::cueKey << "\n";
    std::cout << "const " << Consts::orderKey << "\n";
    std::cout << "const " << Consts::cueLabelKey << "\n";
    std::cout << "const " << Consts::identifierKey << "\n";
    std::cout << "const " << Consts::textKey << "\n";
    std::cout << "const " << Consts::bwfXmlKey << "\n";
    std::cout << "const " << Consts::speedKey << "\n";
    std::cout << "const " << Consts::timestampSamplesSinceMidnightHiKey << "\n";
    std::cout << "const " << Consts::timestampSamplesSinceMidnightLoKey << "\n";
    std::cout << "const " << Consts::bextKey << "\n";
    std::cout << "const " << Consts::bwfTimeReferenceLowKey << "\n";
    std::cout << "const " << Consts::bwfTimeReferenceHighKey << "\n";
    std::cout << "const " << Consts::availableAudioUidPrefix << "\n";
    std::cout << "const " << Consts::channelAudioUidPrefix << "\n";
    std::cout << "const " << Consts::availableVirtualUidPrefix << "\n";
    std::cout << "const " << Consts::channelVirtualUidPrefix << "\n";
    std::cout << "const " << Consts::ignoreEnablementId << "\n";
    std::cout << "const " << Consts::forceOutlineId << "\n";
    std::cout << "gainFloor " << Consts::gainFloor << "\n";
    return 0;
}
