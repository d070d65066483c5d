#!/usr/bin/perl
# The uninstaller's own FileDescription: NSIS gives the uninstaller the setup program's
# version information, and makensis runs this on the finished uninstaller
# (!uninstfinalize) before packing it:
#   set-description.pl UNINSTALLER TEXT
# TEXT replaces the description in place and must be as long as it, so that no length or
# offset in the resources changes. Then the uninstaller's checksum is made again: NSIS checks
# a CRC-32 of the file from byte 512 (past the headers a signature changes) to its end.
use strict;
use warnings;
use Compress::Zlib qw(crc32);
use Encode qw(encode);

my ($path, $text) = @ARGV;
die "usage: set-description.pl UNINSTALLER TEXT\n" unless defined $text;
open(my $file, '+<:raw', $path) or die "$path: $!\n";
my $bytes = do { local $/; <$file> };

# A String of the version information: wLength, wValueLength (characters, the NUL
# included), wType, the key, padding to 32 bits, the value.
my $key = encode('UTF-16LE', "FileDescription\0");
my $at = index($bytes, $key);
die "$path has no FileDescription\n" if $at < 6;
my $characters = unpack('v', substr($bytes, $at - 4, 2));
my $value = $at + length($key);
$value += 2 while substr($bytes, $value, 2) eq "\0\0";
my $old = substr($bytes, $value, 2 * ($characters - 1));
my $new = encode('UTF-16LE', $text);
die "'$text' is not as long as '" . Encode::decode('UTF-16LE', $old) . "'\n"
    unless length($new) == length($old);
substr($bytes, $value, length($new)) = $new;

# NSIS's first header: flags, 0xDEADBEEF, "NullsoftInst", the header's length, then the
# length of everything from the first header to the end, the CRC's four bytes last.
my $first = index($bytes, 'NullsoftInst') - 8;
die "$path is no NSIS uninstaller\n" if $first < 512;
my $length = unpack('V', substr($bytes, $first + 24, 4));
my $end = $first + $length - 4;
die "$path ends before its data\n" unless $end + 4 == length($bytes);
substr($bytes, $end, 4) = pack('V', crc32(substr($bytes, 512, $end - 512)));

seek($file, 0, 0) or die "$path: $!\n";
print $file $bytes or die "$path: $!\n";
close($file) or die "$path: $!\n";
