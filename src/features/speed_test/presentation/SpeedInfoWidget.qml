import QtQuick
import Quorvel.Widgets
import Quorvel.Features

// The speed test's four figures in two rows: download and upload (a skeleton while the test's status is
// loading), then ping and quality (a skeleton until both phases are done).
Column {
    id: info
    property var screen

    width: parent ? parent.width : 400
    spacing: 10

    StatRow {
        width: parent.width
        ShimmerSkeleton {
            objectName: "downloadSkeleton"
            active: info.screen.throughputSkeleton
            implicitHeight: download.implicitHeight
            SpeedStatisticWidget {
                id: download
                objectName: "downloadTile"
                width: parent.width
                icon: "arrow_downward"
                label: "Download"
                value: info.screen.downloadValue
                unit: info.screen.downloadUnit
            }
        }
        ShimmerSkeleton {
            active: info.screen.throughputSkeleton
            implicitHeight: upload.implicitHeight
            SpeedStatisticWidget {
                id: upload
                objectName: "uploadTile"
                width: parent.width
                icon: "arrow_upward"
                label: "Upload"
                value: info.screen.uploadValue
                unit: info.screen.uploadUnit
            }
        }
    }
    StatRow {
        width: parent.width
        ShimmerSkeleton {
            objectName: "pingSkeleton"
            active: info.screen.qualitySkeleton
            implicitHeight: ping.implicitHeight
            SpeedStatisticWidget {
                id: ping
                objectName: "pingTile"
                width: parent.width
                icon: "timer"
                label: "Ping"
                value: info.screen.pingValue
                unit: "ms"
            }
        }
        ShimmerSkeleton {
            active: info.screen.qualitySkeleton
            implicitHeight: quality.implicitHeight
            SpeedStatisticWidget {
                id: quality
                objectName: "qualityTile"
                width: parent.width
                icon: "network_check"
                label: "Quality"
                value: info.screen.qualityValue
                unit: info.screen.qualityUnit
            }
        }
    }
}
