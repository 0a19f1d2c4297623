<info [240,320] name="Default" author="a" comments="c"/>
<panel [0,0,240,320] name="back" file="back.bmp" src=[0,0,240,320]>
  <button [10,10] file="b.png" alpha="ba.bmp" bold/>
  <time [5,5,60,20] digits=[1,2,3,4] color=0xFF00FF x=-5/>
</panel>
<frame name="eq"><text s="a\101\n\"q\"" /></frame>
