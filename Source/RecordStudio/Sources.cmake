# Recording studio: three takes recorded from the default capture device
# through a device type of our own on the Pulse layer, and its page.
target_sources(zuv_core PRIVATE
    RecordStudio/DefaultPulseDevice.cpp
    RecordStudio/DefaultPulseDeviceType.cpp
    RecordStudio/RecordDeviceManager.cpp
    RecordStudio/TakeThumbnail.cpp
    RecordStudio/AudioRecorder2.cpp
    RecordStudio/UI/StudioAlerts.cpp
    RecordStudio/UI/DemoThumbnailComp.cpp
    RecordStudio/UI/AudioPlaybackDemo.cpp
    RecordStudio/UI/RecordCell.cpp
    RecordStudio/UI/RecordStudioPanel.cpp)
