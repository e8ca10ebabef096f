# The download manager: store items fetched from the web service into the
# sound and effect libraries, plug-in archives checked against the service's key.

pkg_check_modules(ZUV_SODIUM REQUIRED IMPORTED_TARGET libsodium)
target_link_libraries(zuv_core PUBLIC PkgConfig::ZUV_SODIUM)

target_sources(zuv_core PRIVATE
    Downloads/ArchiveExtractor.cpp
    Downloads/ArchiveSignature.cpp
    Downloads/DownloadItem.cpp
    Downloads/DownloadJob.cpp
    Downloads/DownRecordFile.cpp
    Downloads/UI/DownCell.cpp
    Downloads/UI/DownCellList.cpp
    Downloads/UI/DownloadPanel.cpp
    Downloads/UI/SelectCategoryDialog.cpp
    Downloads/UI/SelectCategoryPanel.cpp)
