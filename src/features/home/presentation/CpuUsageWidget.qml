import QtQuick
import Quorvel.Core
import Quorvel.Features

// The CPU figure, sampled once a second while the tile is on screen.
ConnectionStatisticWidget {
    id: tile
    icon: "memory"
    label: sampler.label
    value: sampler.value

    CpuSampler {
        id: sampler
        running: tile.visible && DesktopSettings.windowShown
    }
}
