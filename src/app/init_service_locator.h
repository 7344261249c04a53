#pragma once

/// Fills the registry `sl` with the program's data sources, repositories and use cases, in their fixed
/// order. The app is the composition root: the layers below only look their collaborators up. Called
/// once, at start-up, after the store is open.
void initServiceLocator();
