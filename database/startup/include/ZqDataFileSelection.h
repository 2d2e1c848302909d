// Which data file a structure opens with: the one the start-up parameters name, else the one the
// structure last used (stored with it), else the default one beside it. The opening of the
// application database and the shell's start-up selection both ask here, so that they agree.
// Asking the user (the missing-data-file dialog) is not available: where it would be shown, no
// file is answered.
#pragma once

namespace nuxo {
class VFile;
class VUUID;
}  // namespace nuxo
class VDatabaseStartupParameters;
class VZqProject;

// A binary structure's data file (retained) or null; outCreate says whether it is to be created.
// A data file named by the parameters is taken as it is (to be created when they say so, or when
// the structure is being created); else the stored path, else the structure's path with the data
// extension. A file that is neither to be created nor on disk is no answer.
nuxo::VFile* RetainDataFileForStructure(nuxo::VFile* inStructure, VDatabaseStartupParameters* inParameters,
                                        bool inAsk, bool& outCreate);

// A project's data file (retained) or null. The parameters' data file (an existing one is opened,
// never created again); else the user preference "data_path", relative to the folder holding the
// project file unless it is a full path; else the project's default data file. The default's
// folder is not made here: a file that is neither to be created nor on disk is no answer, and
// leaves nothing behind.
nuxo::VFile* RetainDataFileForProject(const VZqProject* inProject, const nuxo::VUUID& inStructureUUID,
                                      VDatabaseStartupParameters* inParameters, bool inAsk, bool& outCreate);
