#pragma once

/** Enumerations of the console's tree schema. Their values are the integers the console sends,
    stored in the tree as ints; each has int as its underlying type, so any value the console sends
    is representable, named or not. Users name the values they test. The pad enumerations live in
    DeckSyncTypes::Pad, the mix level type in <sync/LevelWithAnchorT.h>. */

enum class TransferModeType : int {};
enum class RecButtonMode : int {};
enum class HeadphonesType : int {};
enum class MixMinusType : int {};
enum class OutputMultiModeType : int {};
enum class CompressionQualityType : int {};
/** The input's microphone type; the console sends -1 to 12. */
enum class InputComboType : int {};

namespace DeckBoardConfig
{
enum class HostType : int {};
} // namespace DeckBoardConfig

namespace DeckSyncTypes::MiscSystem
{
enum class PresenterSoftwareType : int {};
} // namespace DeckSyncTypes::MiscSystem

namespace DeckSyncTypes::EqParam
{
enum class EQParamMode : int {};
} // namespace DeckSyncTypes::EqParam

/** The kind of microphone of a wireless kit, as the console reports its first transmitter's type. */
enum class WirelessMicrophoneType : int {};
