#pragma once

namespace velmira {

class CSaveData;
class CScriptBlock;
class ISaveDataHost;

// `save file=NAME`: the game (with its backlog) and the global and system files. Without a
// name only the global and system files are written.
void saveTag(const CScriptBlock& tag, CSaveData& saveData);
// `load file=NAME [type=…]`: the global and system files are written, then the game save is
// loaded; when it loaded and the tag has a `type`, the tag then runs as a transition.
void loadTag(const CScriptBlock& tag, CSaveData& saveData, ISaveDataHost& host);
// `autosave allow=0|1|2`: the autosave mode (other values leave it as it was).
void autosaveTag(const CScriptBlock& tag, CSaveData& saveData);

}  // namespace velmira
