import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// Every brand component and painter in its states, on the page background of the theme in force.
Rectangle {
    id: page
    width: 1280
    height: 1500
    color: AppTheme.colors.pageBackground

    component Caption: BrandText {
        textStyle: AppTextStyles.labelSmall.withColor(AppTheme.colors.inkSubtle)
    }

    Column {
        x: 24
        y: 24
        spacing: 22
        width: page.width - 48

        // Connect button: idle, hovered, focused, busy, connected, disabled, decorative.
        Row {
            spacing: 16
            Repeater {
                model: [
                    { name: "idle", connected: false, busy: false, hovered: false, action: true, decorative: false },
                    { name: "hover", connected: false, busy: false, hovered: true, action: true, decorative: false },
                    { name: "busy", connected: false, busy: true, hovered: false, action: true, decorative: false },
                    { name: "connected", connected: true, busy: false, hovered: false, action: true, decorative: false },
                    { name: "disabled", connected: false, busy: false, hovered: false, action: false, decorative: false },
                    { name: "decorative", connected: false, busy: false, hovered: false, action: false, decorative: true }
                ]
                Column {
                    spacing: 4
                    OrbitConnectButton {
                        size: 180
                        connected: modelData.connected
                        busy: modelData.busy
                        hoverShown: modelData.hovered
                        decorative: modelData.decorative
                        action: modelData.action ? function() {} : null
                    }
                    Caption { text: modelData.name }
                }
            }
        }

        // Pill buttons: four variants × idle, hover, loading, disabled; sizes and rings.
        Repeater {
            model: [PillVariant.Primary, PillVariant.Secondary, PillVariant.Outline, PillVariant.Danger]
            Row {
                required property int modelData
                spacing: 12
                PillButton { label: "Idle"; variant: modelData; action: function() {} }
                PillButton { label: "Hover"; variant: modelData; action: function() {}; hoverShown: true }
                PillButton { label: "Pressed"; variant: modelData; action: function() {}; hoverShown: true; pressShown: true }
                PillButton { label: "Loading"; variant: modelData; action: function() {}; loading: true; width: 120 }
                PillButton { label: "Disabled"; variant: modelData }
                PillButton { label: "Small"; variant: modelData; size: PillSize.Sm; action: function() {}; badgeLeading: true }
                PillButton { label: "Large ring"; variant: modelData; size: PillSize.Lg; action: function() {}; badgeIcon: "open_in_new" }
                PillButton { label: "No badge"; variant: modelData; showBadge: false; action: function() {} }
            }
        }
        Row {
            spacing: 12
            PrimaryButton { label: "Continue"; fixedWidth: 240; action: function() {} }
            PrimaryButton { label: "Upgrade"; fixedWidth: 200; icon: "workspace_premium"; action: function() {} }
            PrimaryButton { label: "Saving"; fixedWidth: 200; loading: true; action: function() {} }
        }

        // Cards and tiles.
        Row {
            spacing: 16
            GlassCard { width: 200; height: 90; padding: 16; BrandText { text: "Card"; textStyle: AppTextStyles.titleSmall } }
            GlassCard { width: 200; height: 90; padding: 16; highlighted: true; BrandText { text: "Highlighted"; textStyle: AppTextStyles.titleSmall } }
            GlassCard { width: 200; height: 90; padding: 16; action: function() {}; hovered: true; BrandText { text: "Hovered (lifts)"; textStyle: AppTextStyles.titleSmall } }
            GlassTile { width: 160; height: 90; padding: 16; BrandText { text: "Tile"; textStyle: AppTextStyles.titleSmall } }
            GlyphTile { size: 44; Glyph { anchors.centerIn: parent; size: 22; kind: GlyphPainter.Shield; color: AppTheme.colors.accentText } }
            GlyphTile { size: 44; highlighted: true; Glyph { anchors.centerIn: parent; size: 18; kind: GlyphPainter.Spark; color: AppTheme.colors.accentText } }
            FlagTile { size: 44; asset: "assets/flags/missing.png"; fallback: "🇦🇺" }
            FlagTile { size: 44; asset: "assets/flags/missing.png"; highlighted: true }
            FlagTile { size: 44; asset: "assets/flags/missing.png"; fallback: "DE" }
            FlagTile { size: 44; asset: "assets/icons/tray_icon.png"; highlighted: true }
        }
        Row {
            spacing: 16
            StatRow {
                width: 520
                StatTile { label: "Download"; value: "94.2 Mbps"; icon: "download" }
                StatTile { label: "Upload"; value: "21.7 Mbps"; icon: "upload" }
                StatTile { label: "Latency"; value: "18 ms"; icon: "speed" }
            }
            Column {
                spacing: 8
                Row {
                    spacing: 8
                    BrandChip { label: "Accent"; tone: ChipTone.Accent; dot: true }
                    BrandChip { label: "Solid"; tone: ChipTone.Solid }
                    BrandChip { label: "Premium"; tone: ChipTone.Warn; icon: "workspace_premium" }
                    BrandChip { label: "Danger"; tone: ChipTone.Danger; dot: true }
                    BrandChip { label: "Neutral"; tone: ChipTone.Neutral }
                }
                Row {
                    spacing: 8
                    Eyebrow { text: "Private by default" }
                    IconBadge { size: 40; icon: "shield" }
                    IconBadge { size: 40; icon: "bolt"; ring: false; fill: AppTheme.colors.surfaceRaised; foreground: AppTheme.colors.accentText }
                }
            }
        }

        // Headlines and text blocks.
        Row {
            spacing: 24
            Column {
                width: 420
                spacing: 8
                Headline { text: "Welcome to Quorvel"; highlight: "Quorvel" }
                Headline { text: "Quorvel keeps Quorvel private"; highlight: "Quorvel"; textStyle: AppTextStyles.headlineSmall }
                Headline { text: "No highlight here"; highlight: "absent"; textStyle: AppTextStyles.titleLarge }
                Standfirst { width: 420; text: "One tap connects this computer to the nearest location. Your traffic stays encrypted end to end." }
            }
            Column {
                spacing: 10
                BrandWordmark { logoSize: 28; fontSize: 20; gap: 10 }
                BrandWordmark { logoSize: 18; fontSize: 12.5; gap: 8; roundLogo: true }
                Row {
                    spacing: 10
                    BrandLogo { size: 38 }
                    BrandSpinner { size: 32 }
                    CircleLoadingWidget {}
                    Row {
                        spacing: 6
                        Glyph { size: 24; kind: GlyphPainter.ArrowRight; color: AppTheme.colors.ink }
                        Glyph { size: 24; kind: GlyphPainter.Power; color: AppTheme.colors.ink }
                        Glyph { size: 24; kind: GlyphPainter.Spark; color: AppTheme.colors.accentText }
                        Glyph { size: 24; kind: GlyphPainter.Shield; color: AppTheme.colors.accentText }
                        Glyph { size: 24; kind: GlyphPainter.ArrowRight; quarterTurns: 2; color: AppTheme.colors.ink }
                    }
                }
                Row {
                    spacing: 6
                    SideNavItem { icon: "shield"; label: "VPN"; selected: true }
                    SideNavItem { icon: "speed"; label: "Speed"; hovered: true }
                    SideNavItem { icon: "signal_cellular_alt"; label: "Network" }
                    WindowButton {
                        id: minimizeIdle
                        label: "Minimize"
                        Rectangle { anchors.centerIn: parent; width: 10; height: 2; radius: 1; antialiasing: true; color: minimizeIdle.iconColor }
                    }
                    WindowButton {
                        id: minimizeHovered
                        label: "Minimize"
                        hovered: true
                        Rectangle { anchors.centerIn: parent; width: 10; height: 2; radius: 1; antialiasing: true; color: minimizeHovered.iconColor }
                    }
                }
            }
            Column {
                spacing: 8
                BrandGlobe { width: 160 }
                SecondaryAppBar { width: 320; title: "Edit profile" }
            }
        }

        // The painters on their own: orbit (alive / idle), halo, spinner, backdrop with and without beams.
        Row {
            spacing: 16
            // With orbitSize the item is larger than the orbit, so the glows are not cut off.
            OrbitPainter { orbitSize: 140; colors: AppTheme.colors; alive: true; ping: 0.3; glow: 0.85; intensity: 1; orbitRotation: 40 }
            OrbitPainter { orbitSize: 140; colors: AppTheme.colors; alive: false; ping: 0.3; intensity: 0.35 }
            HaloPainter { width: 140; height: 140; color: AppTheme.colors.accent; value: 0.3; coreSize: 80 }
            SpinnerPainter { width: 60; height: 60; color: AppTheme.colors.accent; progress: 0.3 }
            Item {
                width: 300; height: 180; clip: true
                BrandBackdrop { beams: true; globeOpacity: 0.07; globeAlignment: Qt.point(0, -0.2); globeWidthFactor: 1.05 }
            }
            Item {
                width: 300; height: 180; clip: true
                BrandBackdrop { beams: false }
            }
        }
    }
}
