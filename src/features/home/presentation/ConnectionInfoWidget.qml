import QtQuick
import Quorvel.Widgets
import Quorvel.Features

// The live figures: download and upload rates, and the CPU.
StatRow {
    ConnectionStatisticWidget {
        objectName: "downloadStat"
        label: "Download"
        icon: "arrow_downward"
        value: HomeBloc.downloadText
    }
    ConnectionStatisticWidget {
        objectName: "uploadStat"
        label: "Upload"
        icon: "arrow_upward"
        value: HomeBloc.uploadText
    }
    CpuUsageWidget {
        objectName: "cpuStat"
    }
}
