// The two groups of format codes the open entry treats alike.
#include "io/probe/file_format.h"

namespace zorv::io {

bool is_package_format(FileFormat format) {
    switch (format) {
    case FileFormat::Xlsx: case FileFormat::Ods: case FileFormat::Docx: case FileFormat::Odt:
    case FileFormat::FlatOds: case FileFormat::FlatOdt: case FileFormat::Pptx: case FileFormat::Odp:
        return true;
    default:
        return false;
    }
}

bool is_binary_format(FileFormat format) {
    switch (format) {
    case FileFormat::Xls: case FileFormat::Xlsb: case FileFormat::Doc: case FileFormat::Pdf:
    case FileFormat::Ppt: case FileFormat::AccessDatabase: case FileFormat::DBase: case FileFormat::MailMessage:
        return true;
    default:
        return false;
    }
}

}  // namespace zorv::io
