#pragma once

/// Fills the registry `sl` with the program's data sources, repositories and use cases, in their fixed
/// order, and installs the seams through which one feature reaches another's objects (the location
/// switch of the servers page is home's connect flow). The app is the composition root: the layers below
/// receive their collaborators or look them up. Called once, at start-up, after the store is open.
void initServiceLocator();
