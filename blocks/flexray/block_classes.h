// Creators of the block classes, one per class file; the factory's table
// refers to them.
#pragma once

#include "base_fcn.h"

#include <memory>

std::unique_ptr<BaseFcn> CreateConfig();
std::unique_ptr<BaseFcn> CreateSigRead();
std::unique_ptr<BaseFcn> CreateSigWrite();
std::unique_ptr<BaseFcn> CreatePOCStatus();
std::unique_ptr<BaseFcn> CreateStartStopNetwork();
std::unique_ptr<BaseFcn> CreateCommitFrame();
std::unique_ptr<BaseFcn> CreateErrorInjection();
std::unique_ptr<BaseFcn> CreateReadFrameSig();
std::unique_ptr<BaseFcn> CreateWriteFrameSig();
std::unique_ptr<BaseFcn> CreateReadCycleCount();
std::unique_ptr<BaseFcn> CreateReadPdu();
std::unique_ptr<BaseFcn> CreateWritePdu();
std::unique_ptr<BaseFcn> CreatePackPdu();
std::unique_ptr<BaseFcn> CreateUnpackPdu();
