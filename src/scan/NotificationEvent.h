#pragma once

namespace kelvane {

// The kinds of change a watcher reports, with one path (two for renames:
// the old and the new).
enum TNotificationEvent {
    neAssociationChange = 0,
    neAttributesChange = 1,
    neFileChange = 2,
    neFileCreate = 3,
    neFileDelete = 4,
    neFileRename = 5,
    neDriveAdd = 6,
    neDriveRemove = 7,
    neShellDriveAdd = 8,
    neDriveSpaceChange = 9,
    neMediaInsert = 10,
    neMediaRemove = 11,
    neFolderCreate = 12,
    neFolderDelete = 13,
    neFolderRename = 14,
    neFolderUpdate = 15,
    neNetShare = 16,
    neNetUnShare = 17,
    neServerDisconnect = 18,
    neImageListChange = 19,
    neUnknown = 20,
};

} // namespace kelvane
