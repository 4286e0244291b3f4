#!/usr/bin/perl
# Reads a pane capture with its colours (tmux capture-pane -e -p) and counts
# the cells that show something other than black or the default colours:
# the colour a cell shows is its foreground where it holds a symbol, its
# background where it holds a space.
#
# Usage: pane_colours.pl green|bluewhite FIRST_COL END_COL < capture
# Prints "lit N matching M outside K": M of the N lit cells have the colour
# asked for, K lie outside columns [FIRST_COL, END_COL).
use strict;
use warnings;
use open qw(:std :encoding(UTF-8));

my ($want, $first_col, $end_col) = @ARGV;

my @levels = (0, 95, 135, 175, 215, 255);
my @base16 = ([0,0,0], [205,0,0], [0,205,0], [205,205,0], [0,0,238], [205,0,205], [0,205,205], [229,229,229],
              [127,127,127], [255,0,0], [0,255,0], [255,255,0], [92,92,255], [255,0,255], [0,255,255], [255,255,255]);
sub index_rgb {
  my ($n) = @_;
  return $base16[$n] if $n < 16;
  if ($n < 232) { $n -= 16; return [$levels[int($n / 36)], $levels[int($n / 6) % 6], $levels[$n % 6]]; }
  my $v = 8 + 10 * ($n - 232);
  return [$v, $v, $v];
}

sub matches {
  my ($r, $g, $b) = @{$_[0]};
  return $g >= $r + 30 && $g >= $b + 30 if $want eq 'green';
  return $b >= $r && $b >= $g && abs($r - $g) <= 40 if $want eq 'bluewhite';
  die "unknown colour $want";
}

my ($lit, $matching, $outside) = (0, 0, 0);
my ($fg, $bg) = (undef, undef);  # undef: the terminal's default
while (my $line = <STDIN>) {
  chomp $line;
  my $col = 0;
  while (length $line) {
    if ($line =~ s/^\e\[([0-9;]*)m//) {
      my @p = length $1 ? split(/;/, $1) : (0);
      while (@p) {
        my $c = shift @p;
        if ($c == 0) { ($fg, $bg) = (undef, undef); }
        elsif ($c == 38 || $c == 48) {
          my $kind = shift @p;
          my $rgb = $kind == 5 ? index_rgb(shift @p) : [splice(@p, 0, 3)];
          if ($c == 38) { $fg = $rgb } else { $bg = $rgb }
        }
        elsif ($c >= 30 && $c <= 37) { $fg = $base16[$c - 30]; }
        elsif ($c >= 90 && $c <= 97) { $fg = $base16[$c - 90 + 8]; }
        elsif ($c >= 40 && $c <= 47) { $bg = $base16[$c - 40]; }
        elsif ($c >= 100 && $c <= 107) { $bg = $base16[$c - 100 + 8]; }
        elsif ($c == 39) { $fg = undef; }
        elsif ($c == 49) { $bg = undef; }
      }
      next;
    }
    if ($line =~ s/^\e[^a-zA-Z]*[a-zA-Z]//) { next; }  # other sequences
    my $ch = substr($line, 0, 1, '');
    my $shown = $ch eq ' ' ? $bg : $fg;
    if (defined $shown && ($shown->[0] + $shown->[1] + $shown->[2]) > 60) {
      $lit++;
      $matching++ if matches($shown);
      $outside++ if $col < $first_col || $col >= $end_col;
    }
    $col++;
  }
}
print "lit $lit matching $matching outside $outside\n";
