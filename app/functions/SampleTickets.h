#pragma once
// The sample tickets of the catalogue: standard-mode receipts rendered into a memory port
// and sent in one write, two-dimensional codes, page-mode tickets and labels.

int testStandardMode_58mmSampleTicket1(void* handle);
int testStandardMode_58mmSampleTicket2(void* handle);
int testStandardMode_80mmSampleTicket1(void* handle);
int testStandardMode_80mmSampleTicket2(void* handle);
int testStandardMode_DoubleQRCode(void* handle);
int testStandardMode_PDF417Code(void* handle);
int testPageMode_58mmSampleTicket1(void* handle);
int testPageMode_58mmSampleTicket2(void* handle);
int testPageMode_80mmSampleTicket1(void* handle);
int testLabelMode_48mmx30mmSampleTicket1UTF8(void* handle);
int testLabelMode_55mmx30mmSampleTicket1(void* handle);
int testLabelMode_76mmx50mmSampleTicket1(void* handle);
int testLabelMode_76mmx130mmSampleTicket1(void* handle);

// Each writes one receipt into the memory port m.
void writeStandardMode_58mmSampleTicket1(void* m);
void writeStandardMode_58mmSampleTicket2(void* m);
void writeStandardMode_80mmSampleTicket1(void* m);
void writeStandardMode_80mmSampleTicket2(void* m);

// Sends what the memory port m captured to the port of handle, then flushes that port.
void sendMemoryPortData(void* handle, void* m);
