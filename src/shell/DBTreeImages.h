/*
 * Numbers the pictures that tree nodes refer to. A node stores one of these values and the model
 * hands it unchanged to its ImageProvider, so a changed number needs the matching change in the
 * pictures.
 */
#pragma once

// The image indexes of the database tree's nodes (node and selected image
// are always the same).
inline constexpr int kImgDatabase = 1;
inline constexpr int kImgDatabaseConnected = 2;
inline constexpr int kImgTablesFolder = 3;
inline constexpr int kImgViewsFolder = 4;
inline constexpr int kImgMViewsFolder = 5;
inline constexpr int kImgTable = 6;
inline constexpr int kImgProcsFolder = 7;
inline constexpr int kImgProcValid = 8;
inline constexpr int kImgSynonymsFolder = 9;
inline constexpr int kImgSchema = 10;
// CreateDatabaseTree prefers this picture to the read-only one, and that one to the plain
// connected one.
inline constexpr int kImgDatabaseInTransaction = 11;
inline constexpr int kImgFavoritesFolder = 12;
inline constexpr int kImgCurrentSchema = 13;
inline constexpr int kImgERDiagram = 14;
inline constexpr int kImgDatabaseReadOnly = 15;
inline constexpr int kImgObjectFolder = 16;
inline constexpr int kImgTableInvalid = 17;
inline constexpr int kImgProcInvalid = 18;
inline constexpr int kImgFilter = 19;
inline constexpr int kImgControlPanel = 20;
inline constexpr int kImgTableHistoryFolder = 21;
inline constexpr int kImgPartitionParent = 22;
inline constexpr int kImgFileFavorite = 23;
