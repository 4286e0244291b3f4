#!/usr/bin/perl
# Reads a pane capture with its colours (tmux capture-pane -e -p) and prints
# each cell as it looks, one row a line: its symbol with the colour of its
# foreground and background, a space with its background alone, and a
# symbol that has a complement (the lower half and the upper half, ...)
# as the one of the two with the lower code point, colours swapped to match.
# Two captures print alike exactly when their cells look alike (but for the
# spaces that end a row, which tmux leaves out or not).
#
# Usage: pane_cells.pl < capture
use strict;
use warnings;
use open qw(:std :encoding(UTF-8));

# Each symbol and its complement, the lower code point first.
my %complement = (0x2580 => 0x2584, 0x2587 => 0x2594, 0x2589 => 0x2595, 0x258C => 0x2590,
                  0x2596 => 0x259C, 0x2597 => 0x259B, 0x2598 => 0x259F, 0x2599 => 0x259D, 0x259A => 0x259E);
my %lower = reverse %complement;

my ($fg, $bg) = ('default', 'default');
while (my $line = <STDIN>) {
  chomp $line;
  my @cells;
  while (length $line) {
    if ($line =~ s/^\e\[([0-9;]*)m//) {
      my @p = length $1 ? split(/;/, $1) : (0);
      while (@p) {
        my $c = shift @p;
        if ($c == 0) { ($fg, $bg) = ('default', 'default'); }
        elsif ($c == 38 || $c == 48) {
          my $kind = shift @p;
          my $colour = $kind == 5 ? shift(@p) : join(',', splice(@p, 0, 3));
          if ($c == 38) { $fg = $colour } else { $bg = $colour }
        }
        elsif ($c == 1) { $fg = "bold $fg" unless $fg =~ /^bold/; }
        elsif (($c >= 30 && $c <= 37) || ($c >= 90 && $c <= 97)) { $fg = "sgr$c"; }
        elsif (($c >= 40 && $c <= 47) || ($c >= 100 && $c <= 107)) { $bg = "sgr$c"; }
        elsif ($c == 39) { $fg = 'default'; }
        elsif ($c == 49) { $bg = 'default'; }
      }
      next;
    }
    if ($line =~ s/^\e[^a-zA-Z]*[a-zA-Z]//) { next; }  # other sequences
    my $ch = substr($line, 0, 1, '');
    my $code = ord $ch;
    if ($ch eq ' ') { push @cells, "bg $bg"; }
    elsif (exists $lower{$code}) { push @cells, sprintf('%x %s on %s', $lower{$code}, $bg, $fg); }
    else { push @cells, sprintf('%x %s on %s', $code, $fg, $bg); }
  }
  # tmux leaves out the spaces that end a row, or not, by the attributes
  # they were sent with: they are left out here always.
  pop @cells while @cells && $cells[-1] =~ /^bg /;
  print join(' | ', @cells), "\n";
}
