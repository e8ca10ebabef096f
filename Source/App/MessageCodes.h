#pragma once

/** The codes of MyMessage. A code not listed here is never posted. */
enum MessageCode : int
{
    msgLoadEffect               = 3,   // text = category/effect name
    msgEffectRowClicked         = 4,
    msgShowCategoryEffects      = 5,   // text = category
    msgShowRecordStudio         = 6,
    msgShowCheerBoard           = 7,
    msgShowEnginePage           = 8,
    msgShowNewsPage             = 9,
    msgShowCategorySounds       = 10,  // text = category
    msgRelistCategory           = 11,  // text = category
    msgPlayClip                 = 12,  // text = clip path; value playClipToggles: stop it instead when it plays
    msgRemoveHotkey             = 13,  // value = key code
    msgAssignHotkey             = 14,  // value = key code, text = sound key
    msgDeleteCategoryHotkeys    = 16,  // text = category
    msgDeleteCategory           = 18,
    msgRenameCategoryHotkeys    = 19,  // text = old|new
    msgRenameCategory           = 20,  // point = dialog position
    msgRenameSoundKey           = 21,  // text = old sound key, text2 = new
    msgRelistShownCategory      = 22,
    msgHotkeySwitch             = 25,  // value = 1 on, 0 off
    msgCheerVolume              = 26,  // value = 0..1000
    msgEngineOn                 = 27,
    msgEngineOff                = 28,
    msgSignedIn                 = 31,  // value = 1, text = account name
    msgShowDownloads            = 32,
    msgShowSettings             = 33,
    msgDownloadRequest          = 35,  // value = kind 1 or 2, text, text2
    msgEnableRestoreButton      = 36,  // value = 1 / 0
    msgEnableBufferChoices      = 37,  // value = 1 / 0
    msgRefreshEngineStatus      = 38,
    msgEngineStartStopDone      = 40,  // value = 1 running, 0 stopped
    msgRestartEngine            = 41,
    msgEngineRestartDone        = 42,
    msgShowNotice               = 43,  // text = notice
    msgDownloadState            = 44,  // value = state, text, text2
    msgEffectLoaded             = 45,  // text = effect name
    msgPluginScanDone           = 46,
    msgReloadHotkeys            = 47,
    msgPlaybackEnded            = 48,
    msgMicBoost                 = 49,  // value = 1..10
    msgMicChannelCopy           = 50,  // value = 0, 1, 2
    msgSessionEnded             = 51,  // the service refused the session (401): signed out here too
    msgDownloadProgress         = 52,  // text = item id, number = bytes received, value = length in bytes (-1: not known)
    msgEngineLost               = 53,  // the running engine's device failed (the sound server went away)
};

/** The value of a message 12 from a tile's play button: a clip that is
    playing stops, any other starts (a plain 12 always starts). */
constexpr int playClipToggles = 1;

/** The command id the navigation strip sends to its window on a double click. */
constexpr int commandToggleMaximise = 1001;
