import QtQuick
import Quorvel.Core

// What every routed page receives from the router. Pages are built from their component by the
// router's view and given these properties; a page reads what it needs.
Rectangle {
    property int pageKey: 0
    // Path and query, as the guard let it through.
    property string location
    // The location's query parameters, decoded.
    property var query: ({})
    // The route's title (placeholders) and, for a location without a route, its URI.
    property string title
    property string uri
    property string errorMessage

    color: AppTheme.colors.pageBackground
}
